// snmpd as the agent of a test, on its own loopback port and with its state in the test's
// directory.
#include "tests/client/snmp_daemon.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kvtest {

namespace {

constexpr int startAttempts = 3;

std::string configuration(int port, const std::vector<std::string> &extraConfig)
{
    // psys* set the starting values and, unlike sysContact and friends, keep the objects
    // writable, so that a set test can change them.
    std::string text = "agentAddress udp:127.0.0.1:" + std::to_string(port) + "\n" +
                       "rocommunity public 127.0.0.1\n"
                       "rwcommunity private 127.0.0.1\n"
                       "psyscontact " + Agent::sysContact + "\n" +
                       "psysname " + Agent::sysName + "\n" +
                       "psyslocation " + Agent::sysLocation + "\n";
    for (const std::string &line : extraConfig)
        text += line + "\n";
    return text;
}

bool answers(int port)
{
    const CommandResult result =
        runCommand({"snmpget", "-v2c", "-c", "public", "-r", "0", "-t", "0.3", "-Oqv",
                    "127.0.0.1:" + std::to_string(port), "1.3.6.1.2.1.1.5.0"},
                   5s);
    return result.status == 0 && result.out.find(Agent::sysName) != std::string::npos;
}

} // namespace

Agent::Agent(const TestDirs &dirs, const std::vector<std::string> &extraConfig)
{
    const std::string snmpd = requireDaemon("snmpd", "snmpd");
    if (findExecutable("snmpget").empty())
        throw std::runtime_error("snmpget not found: install Debian's snmp package");
    const auto directory = daemonDirectory(dirs, "snmpd");
    const auto conf = directory / "snmpd.conf";
    const auto env = daemonEnvironment(directory);

    // A port can be taken between choosing and binding it; then the agent exits and another
    // port is tried.
    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        port_ = freeUdpPort();
        writeTextFile(conf, configuration(port_, extraConfig));
        pid_ = startProcess({snmpd, "-f", "-C", "-c", conf.string(), "-Lf", (directory / "snmpd.log").string(),
                             "-p", (directory / "snmpd.pid").string()},
                            env, directory);
        bool exited = false;
        const bool up = waitUntil(
            [&] {
                if (waitProcess(pid_, 0ms)) {
                    exited = true;
                    return true;
                }
                return answers(port_);
            },
            10s);
        if (up && !exited)
            return;
        if (!exited)
            stopProcess(pid_);
        pid_ = -1;
    }
    throw std::runtime_error("snmpd did not start; see " + (directory / "snmpd.log").string() + ":\n" +
                             readTextFile(directory / "snmpd.log"));
}

Agent::~Agent()
{
    stop();
}

void Agent::stop()
{
    if (pid_ > 0)
        stopProcess(pid_);
    pid_ = -1;
}

std::string Agent::read(const std::string &oid, const std::string &format) const
{
    const CommandResult result =
        runCommand({"snmpget", "-v1", "-c", "public", format, "-r", "1", "-t", "2", endpoint(), oid});
    EXPECT_EQ(result.status, 0) << result.out;
    const std::string &text = result.out;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace kvtest
