// The test driver: starts a program of the kit offscreen in its own directories and drives it
// through its automation channel; starts real SNMP peers (snmpd, snmptrapd) on loopback.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kvtest {

using json = nlohmann::json;
using namespace std::chrono_literals;

// A fresh directory tree for one test, removed when it goes out of scope:
// windir (KV_WINDIR), runtime (XDG_RUNTIME_DIR, mode 0700), work (the working directory) and
// home (HOME).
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
    // HOME of the programs the test starts: whatever they keep in a home folder (Qt's file
    // dialog its last folder) stays with the test.
    std::filesystem::path home() const { return root_ / "home"; }
    // Writes KV_WSNMP.INI (or another file) into the Windows directory, readable by its owner
    // only, as the kit keeps its local database.
    void writeWinFile(const std::string &name, const std::string &contents) const;
    // The file's contents, empty when it does not exist (yet).
    std::string readWorkFile(const std::string &name) const;

private:
    std::filesystem::path root_;
};

// Full path of a program of the kit in the build tree ("kv_get", "kv_wsock", or a test program).
std::string programPath(const std::string &name);

// The whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path &path);
// The command that runs the program with its standard error added to the end of the file, for a
// test that reads what the program says there.
std::vector<std::string> withStandardErrorTo(const std::string &name, const std::filesystem::path &file);

// Environment every started program gets: QT_QPA_PLATFORM=offscreen, KV_WINDIR,
// XDG_RUNTIME_DIR, HOME (the test's home()), and (for a driven program) KV_AUTOMATION. PATH, the locale, TZ,
// KV_SHARE_DIR and the sanitizers' options are passed through from the test's own environment.
std::map<std::string, std::string> baseEnvironment(const TestDirs &dirs);

// Starts a process with exactly this environment and working directory; its pid. Throws
// std::runtime_error when it cannot be started (the executable missing, fork failing).
int startProcess(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                 const std::filesystem::path &cwd);
// Waits for a child started by startProcess: its exit code (128 + the signal when a signal
// ended it), or nullopt on timeout. A child is reaped once; afterwards the result is nullopt.
std::optional<int> waitProcess(int pid, std::chrono::milliseconds timeout);
// SIGTERM, then SIGKILL when it has not ended within the grace time; always reaped.
void stopProcess(int pid, std::chrono::milliseconds grace = 3s);

// What a benchmark reads of a process: the user and system CPU time it has used so far, in
// seconds (0 when it is gone), and the kv_wsock helper serving the directories (-1: none).
double cpuSeconds(int pid);
int servingHelper(const TestDirs &dirs);

// Polls the condition every 20 ms until it holds or the time is up; whether it held.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 10s);

// An executable by name: on PATH, else in /usr/sbin or /usr/local/sbin (where the SNMP
// daemons live, which a normal user's PATH may lack). Empty when none is found.
std::string findExecutable(const std::string &name);

class Program {
public:
    // Starts the program with the test's directories and an automation socket, and waits until
    // the channel answers (up to 10 s). An extraEnv entry adds or replaces a variable; one
    // with an empty value removes it; a KV_AUTOMATION given there is the socket used.
    // Throws std::runtime_error when the program does not start or its channel does not answer.
    Program(const std::string &name, const TestDirs &dirs,
            const std::map<std::string, std::string> &extraEnv = {});
    // The same for a program started by a command of its own (an installed copy, or a
    // program run through a wrapper); name is what errors call it.
    Program(const std::string &name, const std::vector<std::string> &command, const TestDirs &dirs,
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

    // The steps a user takes in the program's windows, built on the requests above. Those that
    // need a window or a control throw std::runtime_error when it is not there, so that a test
    // or a demo stops at the first step that could not be taken, saying what was missing.
    // The top-level window of the class (e.g. "KV_GET"); throws when none shows in time.
    int mainWindow(const std::string &className, std::chrono::milliseconds timeout = 10s);
    // Polls until a visible dialog with the title shows.
    std::optional<json> waitDialog(const std::string &title, std::chrono::milliseconds timeout = 10s);
    // Chooses the menu command in the window and gives the dialog with the title it opens;
    // throws when that dialog does not show.
    int openDialog(int window, int command, const std::string &title);
    // Selects the combo or list box entry with exactly this text; throws when it is not listed.
    void choose(int dialog, int id, const std::string &entry);
    void type(int hwnd, int id, const std::string &text);
    void click(int hwnd, int id);
    // Presses the button of a message box.
    void answer(const json &box, const std::string &button = "OK");
    // The text of a control, "<missing>" when the window has no control with that id.
    std::string text(int hwnd, int id);
    // Polls until the control with that id exists and pred(control) holds.
    bool waitControl(int hwnd, int id, const std::function<bool(const json &)> &pred,
                     std::chrono::milliseconds timeout = 10s);
    std::optional<json> waitMessageBoxTitled(const std::string &title, std::chrono::milliseconds timeout = 10s);
    // The message boxes open now.
    std::vector<json> messageBoxes();
    // Whether a dialog is open now.
    bool dialogOpen();
    // Polls until no window with that handle is listed.
    bool waitWindowGone(int hwnd, std::chrono::milliseconds timeout = 10s);

    // Waits for the process to end; its exit code, or nullopt on timeout.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = 10s);
    // Ends the program as a user would: whatever message boxes, file dialogs and dialogs are
    // open are cancelled, then the main window's "E&xit" menu item is chosen. Its exit code, or
    // nullopt when it has no Exit item or did not end (the destructor then stops it with a
    // signal). The destructor calls it for a program still running, and reports a test
    // failure when a program ends through Exit with another code than 0 (a sanitizer's report
    // at exit ends it so), so every end-to-end test sees a leak at exit.
    std::optional<int> exitThroughMenu();
    bool running();
    int pid() const { return pid_; }
    const std::string &name() const { return name_; }
    const std::string &socketPath() const { return socketPath_; }

private:
    [[noreturn]] void channelFailed(const std::string &what);

    std::string name_;
    int pid_ = -1;
    std::optional<int> exitCode_;
    int fd_ = -1;
    std::string buffer_;
    std::string socketPath_;
};

// Runs a command to completion; its standard output (trimmed of the final newline) and status
// (the exit code, 128 + the signal when a signal ended it, -1 when it was killed on timeout).
// Standard error is the test's own; standard input is empty.
struct CommandResult {
    int status;
    std::string out;
};
CommandResult runCommand(const std::vector<std::string> &argv, std::chrono::milliseconds timeout = 30s);

// A free UDP port on 127.0.0.1, below the ephemeral range (so that no socket the kernel
// numbers itself takes it meanwhile), never the same twice in one test program.
int freeUdpPort();
// Whether a socket that takes datagrams to 127.0.0.1 is bound to the UDP port, on the loopback
// address or on every address (e.g. the helper's trap socket).
bool udpPortBound(int port);
// Whether this system has IPv6 on loopback (a UDP socket can bind [::1]); a test of IPv6 on this
// machine skips without it.
bool ipv6Loopback();
// The local addresses of the UDP sockets a process holds: "a.b.c.d:port" from the IPv4 table,
// "[v6]:port" from the IPv6 one ("[::]:162" a socket on the IPv6 wildcard).
std::set<std::string> udpSocketsOf(int pid);

// snmpd on 127.0.0.1:port with communities public (read-only) and private (read-write), and
// extra configuration lines; stopped when it goes out of scope. Skips nothing: the test fails
// when snmpd is missing.
// Its configuration and persistent state live in <root>/snmpd. sysContact, sysName and
// sysLocation start with the values below and stay writable through "private".
class Agent {
public:
    static constexpr const char *sysContact = "operator@kv-test.invalid";
    static constexpr const char *sysName = "kv-test-agent";
    static constexpr const char *sysLocation = "Loopback test rack";

    explicit Agent(const TestDirs &dirs, const std::vector<std::string> &extraConfig = {});
    ~Agent();
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1"; }
    // "127.0.0.1:port", as the SNMP command-line tools take it.
    std::string endpoint() const { return address() + ":" + std::to_string(port_); }
    // The value snmpget reads for one object through "public" (snmpget's format options, "-Oqv"
    // for the value alone), a string's quotes taken off; a failed snmpget is a test failure.
    std::string read(const std::string &oid, const std::string &format = "-Oqv") const;
    // Stops the agent now (a test of time-outs); the destructor does it otherwise.
    void stop();
    // The snmpd process, e.g. to pause it with SIGSTOP and resume it with SIGCONT.
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int port_ = 0;
};

// snmptrapd on 127.0.0.1:port logging every trap it receives to a file (in <root>/snmptrapd),
// one line a trap, object identifiers numeric with a leading dot:
//   TRAP1 community=C enterprise=.E agent=A generic=G specific=S uptime=T bindings=B|B...
//   TRAP2 community=C bindings=B|B...
// where each binding reads '.1.3.6.1.2.1.1.5.0 = STRING: "text"', uptime is the raw time-stamp
// in hundredths of a second, and snmptrapd writes the specific number of an enterprise-specific
// trap (generic 6) with a leading dot ("specific=.17"), of any other trap as it is ("specific=0").
class TrapSink {
public:
    // extraConfig: more lines of its configuration (SNMPv3 users).
    explicit TrapSink(const TestDirs &dirs, const std::vector<std::string> &extraConfig = {});
    // The same listening where snmptrapd's address says ("udp6:[2001:db8::2]:16200"), started
    // by a command prefix of the test's (e.g. to run inside a network namespace).
    TrapSink(const TestDirs &dirs, const std::string &listen, const std::vector<std::string> &commandPrefix);
    ~TrapSink();
    int port() const { return port_; }
    // Polls the log until it holds the text.
    bool waitFor(const std::string &text, std::chrono::milliseconds timeout = 10s) const;
    std::string log() const;
    // The trap lines of the log, in arrival order.
    std::vector<std::string> traps() const;
    // The snmptrapd process (a benchmark reads its CPU time).
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int port_ = 0;
    std::filesystem::path logPath_;
};

} // namespace kvtest
