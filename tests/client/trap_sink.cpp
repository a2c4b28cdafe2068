// snmptrapd as the trap sink of a test: every trap it receives becomes one line of its log.
#include "tests/client/snmp_daemon.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace kvtest {

namespace {

constexpr int startAttempts = 3;

std::string configuration(const std::string &listen)
{
    // %u community, %N enterprise, %a agent address, %w generic, %q specific, %T time-stamp,
    // %V sets the binding separator for %v.
    return "disableAuthorization yes\n"
           "snmpTrapdAddr " + listen + "\n" +
           "format1 TRAP1 community=%u enterprise=%N agent=%a generic=%w specific=%q uptime=%T "
           "bindings=%V|%v\\n\n"
           "format2 TRAP2 community=%u bindings=%V|%v\\n\n";
}

} // namespace

// Something listens on the UDP port of 127.0.0.1 when /proc/net/udp lists it there or on the
// wildcard, or /proc/net/udp6 on the IPv6 wildcard (a dual-stack socket) or on ::ffff:127.0.0.1.
bool udpPortBound(int port)
{
    const struct {
        const char *table;
        const char *address;
    } places[] = {{"/proc/net/udp", "0100007F"},
                  {"/proc/net/udp", "00000000"},
                  {"/proc/net/udp6", "00000000000000000000000000000000"},
                  {"/proc/net/udp6", "0000000000000000FFFF00000100007F"}};
    for (const auto &place : places) {
        char local[64];
        std::snprintf(local, sizeof local, " %s:%04X ", place.address, port);
        if (readTextFile(place.table).find(local) != std::string::npos)
            return true;
    }
    return false;
}

TrapSink::TrapSink(const TestDirs &dirs, const std::vector<std::string> &extraConfig)
{
    const std::string snmptrapd = requireDaemon("snmptrapd", "snmptrapd");
    const auto directory = daemonDirectory(dirs, "snmptrapd");
    const auto conf = directory / "snmptrapd.conf";
    logPath_ = directory / "traps.log";
    const auto env = daemonEnvironment(directory);

    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        port_ = freeUdpPort();
        std::string text = configuration("udp:127.0.0.1:" + std::to_string(port_));
        for (const std::string &line : extraConfig)
            text += line + "\n";
        writeTextFile(conf, text);
        std::filesystem::remove(logPath_);
        pid_ = startProcess({snmptrapd, "-f", "-C", "-c", conf.string(), "-Lf", logPath_.string(), "-n", "-On",
                             "-X", "-p", (directory / "snmptrapd.pid").string()},
                            env, directory);
        bool exited = false;
        const bool up = waitUntil(
            [&] {
                if (waitProcess(pid_, 0ms)) {
                    exited = true;
                    return true;
                }
                // snmptrapd writes its start-up line to the log once it is ready for traps.
                return !log().empty() && udpPortBound(port_);
            },
            10s);
        if (up && !exited)
            return;
        if (!exited)
            stopProcess(pid_);
        pid_ = -1;
    }
    throw std::runtime_error("snmptrapd did not start; see " + logPath_.string() + ":\n" + log());
}

TrapSink::TrapSink(const TestDirs &dirs, const std::string &listen, const std::vector<std::string> &commandPrefix)
{
    const std::string snmptrapd = requireDaemon("snmptrapd", "snmptrapd");
    const auto directory = daemonDirectory(dirs, "snmptrapd");
    const auto conf = directory / "snmptrapd.conf";
    logPath_ = directory / "traps.log";
    writeTextFile(conf, configuration(listen));
    std::vector<std::string> command = commandPrefix;
    for (const std::string &argument : {snmptrapd, std::string("-f"), std::string("-C"), std::string("-c"), conf.string(),
                                        std::string("-Lf"), logPath_.string(), std::string("-n"), std::string("-On"),
                                        std::string("-X"), std::string("-p"), (directory / "snmptrapd.pid").string()})
        command.push_back(argument);
    pid_ = startProcess(command, daemonEnvironment(directory), directory);
    // snmptrapd writes its start-up line to the log once its sockets are open.
    const bool up = waitUntil([&] { return !waitProcess(pid_, 0ms) && !log().empty(); }, 10s);
    if (!up)
        throw std::runtime_error("snmptrapd did not start on " + listen + "; see " + logPath_.string() + ":\n" + log());
}

TrapSink::~TrapSink()
{
    if (pid_ > 0)
        stopProcess(pid_);
}

bool TrapSink::waitFor(const std::string &text, std::chrono::milliseconds timeout) const
{
    return waitUntil([&] { return log().find(text) != std::string::npos; }, timeout);
}

std::string TrapSink::log() const
{
    return readTextFile(logPath_);
}

std::vector<std::string> TrapSink::traps() const
{
    std::vector<std::string> lines;
    std::istringstream text(log());
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("TRAP1 ", 0) == 0 || line.rfind("TRAP2 ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

} // namespace kvtest
