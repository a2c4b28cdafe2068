// The test driver: starts a program of the kit offscreen in its own directories and drives it
// through its automation channel; starts real SNMP peers (snmpd, snmptrapd) on loopback.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

using json = nlohmann::json;
using namespace std::chrono_literals;

// A fresh directory tree for one test, removed when it goes out of scope:
// windir (KV_WINDIR), runtime (XDG_RUNTIME_DIR, mode 0700) and work (the working directory).
class TestDirs {
public:
    TestDirs();
    ~TestDirs();
    TestDirs(const TestDirs &) = delete;
    TestDirs &operator=(const TestDirs &) = delete;
    const std::filesystem::path &root() const { return root_; }
    std::filesystem::path windir() const { return root_ / "windir"; }
    std::filesystem::path runtime() const { return root_ / "runtime"; }
    std::filesystem::path work() const { return root_ / "work"; }
    // Writes KV_WSNMP.INI (or another file) into the Windows directory.
    void writeWinFile(const std::string &name, const std::string &contents) const;
    std::string readWorkFile(const std::string &name) const;

private:
    std::filesystem::path root_;
};

// Full path of a program of the kit in the build tree ("kv_get", "kv_wsock", or a test program).
std::string programPath(const std::string &name);

// Environment every started program gets: QT_QPA_PLATFORM=offscreen, KV_WINDIR,
// XDG_RUNTIME_DIR, and (for a driven program) KV_AUTOMATION.
std::map<std::string, std::string> baseEnvironment(const TestDirs &dirs);

class Program {
public:
    // Starts the program with the test's directories and an automation socket, and waits until
    // the channel answers (up to 10 s).
    Program(const std::string &name, const TestDirs &dirs,
            const std::map<std::string, std::string> &extraEnv = {});
    ~Program(); // kills the program if it still runs
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // One request, one answer. Throws std::runtime_error when the channel fails.
    json request(const json &req);
    // request() that also checks "ok" is true.
    json act(const json &req);

    json windows();
    // Polls "windows" until a window matching the predicate shows (default timeout 10 s).
    std::optional<json> waitWindow(const std::function<bool(const json &)> &match,
                                   std::chrono::milliseconds timeout = 10s);
    std::optional<json> waitWindowTitled(const std::string &title, std::chrono::milliseconds timeout = 10s);
    std::optional<json> waitMessageBox(std::chrono::milliseconds timeout = 10s);
    json controls(int hwnd);
    std::optional<json> control(int hwnd, int id); // one control of controls(), by id
    // Polls until pred(controls(hwnd)) holds.
    bool waitControls(int hwnd, const std::function<bool(const json &)> &pred,
                      std::chrono::milliseconds timeout = 10s);

    // Waits for the process to end; its exit code, or nullopt on timeout.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = 10s);
    bool running();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
    std::string socketPath_;
};

// Runs a command to completion; its standard output (trimmed of the final newline) and status.
struct CommandResult {
    int status;
    std::string out;
};
CommandResult runCommand(const std::vector<std::string> &argv, std::chrono::milliseconds timeout = 30s);

// A free UDP port on 127.0.0.1.
int freeUdpPort();

// snmpd on 127.0.0.1:port with communities public (read-only) and private (read-write), and
// extra configuration lines; stopped when it goes out of scope. Skips nothing: the test fails
// when snmpd is missing.
class Agent {
public:
    explicit Agent(const TestDirs &dirs, const std::vector<std::string> &extraConfig = {});
    ~Agent();
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1"; }
    // The snmpd process, e.g. to pause it with SIGSTOP and resume it with SIGCONT.
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int port_ = 0;
};

// snmptrapd on 127.0.0.1:port logging every trap it receives to a file.
class TrapSink {
public:
    explicit TrapSink(const TestDirs &dirs);
    ~TrapSink();
    int port() const { return port_; }
    // Polls the log until it holds the text.
    bool waitFor(const std::string &text, std::chrono::milliseconds timeout = 10s) const;
    std::string log() const;

private:
    int pid_ = -1;
    int port_ = 0;
    std::filesystem::path logPath_;
};

} // namespace kvtest
