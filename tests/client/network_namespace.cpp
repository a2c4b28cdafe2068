/*
 * Joins this machine to a new network namespace by running the ip tool, then runs snmpd at the far
 * end. create derives names and addresses from the process id, and inside turns a command into one
 * that executes in the namespace; both the peer's setup and the daemon's start go through it. The
 * agent copies the address but holds no reference to the network, so the network must outlive the
 * agent.
 */
#include "tests/client/network_namespace.h"

#include "tests/client/snmp_daemon.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace kvtest {

namespace {

bool run(const std::vector<std::string> &argv)
{
    // A command that overruns the 20 s counts as failed, because runCommand then reports status
    // -1.
    return runCommand(argv, 20s).status == 0;
}

} // namespace

std::unique_ptr<NetworkNamespace> NetworkNamespace::create(std::string &whyNot)
{
    if (::geteuid() != 0) {
        whyNot = "making a network namespace needs root";
        return nullptr;
    }
    const std::string ip = findExecutable("ip");
    if (ip.empty()) {
        whyNot = "ip is not installed (Debian's iproute2)";
        return nullptr;
    }
    // Names and a /30 of 198.18.0.0/15 of this test process's own, so that tests running side
    // by side never meet.
    const unsigned pid = static_cast<unsigned>(::getpid());
    // make_unique cannot reach the private constructor. Owning the object before the first command
    // lets the destructor undo a half-finished setup when a later step throws.
    std::unique_ptr<NetworkNamespace> network(new NetworkNamespace);
    network->name_ = "kvtest-" + std::to_string(pid);
    network->link_ = "kvo" + std::to_string(pid);
    // The low 15 bits of the pid choose the block of four addresses. For pid 20000 the second
    // octet is 18 + 1 = 19, the third is 312 & 255 = 56, and base is 32 * 4 = 128, so the two ends
    // get 129 and 130 as last octets.
    const std::string prefix = "198." + std::to_string(18 + ((pid >> 14) & 1)) + "." +
                               std::to_string((pid >> 6) & 0xff) + ".";
    const unsigned base = (pid & 0x3f) * 4;
    network->outside_ = prefix + std::to_string(base + 1);
    network->inside_ = prefix + std::to_string(base + 2);
    const std::string peer = "kvi" + std::to_string(pid);

    if (!run({ip, "netns", "add", network->name_})) {
        whyNot = "no network namespace can be made here (ip netns add failed)";
        // With the name empty, the destructor does not try to delete a namespace that was never
        // made.
        network->name_.clear();
        return nullptr;
    }
    // The chain stops at the first failure. The peer is moved before it is configured, since an
    // interface loses its addresses and goes down when it changes namespace.
    const bool up = run({ip, "link", "add", network->link_, "type", "veth", "peer", "name", peer}) &&
                    run({ip, "link", "set", peer, "netns", network->name_}) &&
                    run({ip, "addr", "add", network->outside_ + "/30", "dev", network->link_}) &&
                    run({ip, "link", "set", network->link_, "up"}) &&
                    run(network->inside({ip, "addr", "add", network->inside_ + "/30", "dev", peer})) &&
                    run(network->inside({ip, "link", "set", peer, "up"})) &&
                    run(network->inside({ip, "link", "set", "lo", "up"}));
    if (!up)
        throw std::runtime_error("the veth pair of " + network->name_ + " could not be set up");
    return network;
}

NetworkNamespace::~NetworkNamespace()
{
    const std::string ip = findExecutable("ip");
    // Removing the namespace removes the peer inside it, and with it this side of the pair.
    if (!name_.empty())
        run({ip, "netns", "delete", name_});
    // Needed when setup stopped before the peer was moved: deleting the namespace then leaves the
    // pair on this side.
    if (!link_.empty() && std::filesystem::exists("/sys/class/net/" + link_))
        run({ip, "link", "delete", link_});
}

std::vector<std::string> NetworkNamespace::inside(const std::vector<std::string> &argv) const
{
    std::vector<std::string> command = {findExecutable("ip"), "netns", "exec", name_};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

NamespaceAgent::NamespaceAgent(const NetworkNamespace &network, const TestDirs &dirs)
    : address_(network.insideAddress())
{
    const std::string snmpd = requireDaemon("snmpd", "snmpd");
    const auto directory = daemonDirectory(dirs, "snmpd-namespace");
    const auto conf = directory / "snmpd.conf";
    writeTextFile(conf, "agentAddress udp:" + address_ + ":161\n" + "rocommunity public " +
                            network.outsideAddress() + "\n" + "psysname " + Agent::sysName + "\n");
    // With -f snmpd does not fork into the background, so pid_ stays the process that the
    // destructor has to stop.
    pid_ = startProcess(network.inside({snmpd, "-f", "-C", "-c", conf.string(), "-Lf",
                                        (directory / "snmpd.log").string(), "-p",
                                        (directory / "snmpd.pid").string()}),
                        daemonEnvironment(directory), directory);
    // An early exit also ends the wait with true, instead of using up the 15 s; pid_ set to -1 is
    // what tells it apart from a real answer afterwards.
    const bool answers = waitUntil(
        [&] {
            if (waitProcess(pid_, 0ms)) {
                pid_ = -1;
                return true;
            }
            const CommandResult result = runCommand(
                {"snmpget", "-v2c", "-c", "public", "-r", "0", "-t", "0.3", "-Oqv", endpoint(), "1.3.6.1.2.1.1.5.0"},
                5s);
            return result.status == 0 && result.out.find(Agent::sysName) != std::string::npos;
        },
        15s);
    if (!answers || pid_ < 0)
        throw std::runtime_error("snmpd inside the namespace did not answer; see " +
                                 (directory / "snmpd.log").string() + ":\n" + readTextFile(directory / "snmpd.log"));
}

NamespaceAgent::~NamespaceAgent()
{
    if (pid_ > 0)
        stopProcess(pid_);
}

} // namespace kvtest
