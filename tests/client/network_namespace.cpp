#include "tests/client/network_namespace.h"

#include "tests/client/snmp_daemon.h"

#include <cstdio>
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
    std::unique_ptr<NetworkNamespace> network(new NetworkNamespace);
    network->name_ = "kvtest-" + std::to_string(pid);
    network->link_ = "kvo" + std::to_string(pid);
    const std::string prefix = "198." + std::to_string(18 + ((pid >> 14) & 1)) + "." +
                               std::to_string((pid >> 6) & 0xff) + ".";
    const unsigned base = (pid & 0x3f) * 4;
    network->outside_ = prefix + std::to_string(base + 1);
    network->inside_ = prefix + std::to_string(base + 2);
    char ipv6Prefix[32];
    std::snprintf(ipv6Prefix, sizeof ipv6Prefix, "2001:db8:%x:%x::", (pid >> 16) & 0xffff, pid & 0xffff);
    network->outside6_ = std::string(ipv6Prefix) + "1";
    network->inside6_ = std::string(ipv6Prefix) + "2";
    const std::string peer = "kvi" + std::to_string(pid);

    if (!run({ip, "netns", "add", network->name_})) {
        whyNot = "no network namespace can be made here (ip netns add failed)";
        network->name_.clear();
        return nullptr;
    }
    const bool up = run({ip, "link", "add", network->link_, "type", "veth", "peer", "name", peer}) &&
                    run({ip, "link", "set", peer, "netns", network->name_}) &&
                    run({ip, "addr", "add", network->outside_ + "/30", "dev", network->link_}) &&
                    run({ip, "link", "set", network->link_, "up"}) &&
                    run(network->inside({ip, "addr", "add", network->inside_ + "/30", "dev", peer})) &&
                    run(network->inside({ip, "link", "set", peer, "up"})) &&
                    run(network->inside({ip, "link", "set", "lo", "up"}));
    if (!up)
        throw std::runtime_error("the veth pair of " + network->name_ + " could not be set up");
    // IPv6 on the pair, usable at once (no duplicate address detection to wait for); a system
    // without IPv6 leaves the pair IPv4 only.
    const bool ipv6Up =
        run({ip, "-6", "addr", "add", network->outside6_ + "/64", "dev", network->link_, "nodad"}) &&
        run(network->inside({ip, "-6", "addr", "add", network->inside6_ + "/64", "dev", peer, "nodad"}));
    if (!ipv6Up) {
        network->outside6_.clear();
        network->inside6_.clear();
    }
    return network;
}

NetworkNamespace::~NetworkNamespace()
{
    const std::string ip = findExecutable("ip");
    // Removing the namespace removes the peer inside it, and with it this side of the pair.
    if (!name_.empty()) {
        run({ip, "netns", "delete", name_});
        std::error_code ignored;
        std::filesystem::remove_all("/etc/netns/" + name_, ignored);
    }
    if (!link_.empty() && std::filesystem::exists("/sys/class/net/" + link_))
        run({ip, "link", "delete", link_});
}

std::vector<std::string> NetworkNamespace::inside(const std::vector<std::string> &argv) const
{
    std::vector<std::string> command = {findExecutable("ip"), "netns", "exec", name_};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

void NetworkNamespace::useHostsFile(const std::string &hosts) const
{
    const std::filesystem::path folder = "/etc/netns/" + name_;
    std::filesystem::create_directories(folder);
    writeTextFile(folder / "hosts", hosts);
    writeTextFile(folder / "nsswitch.conf", "hosts: files\n");
}

NamespaceAgent::NamespaceAgent(const NetworkNamespace &network, const TestDirs &dirs, Family family)
{
    const bool ipv6 = family == Family::Ipv6;
    const std::string listen =
        ipv6 ? "udp6:[" + network.insideIpv6() + "]:161" : "udp:" + network.insideAddress() + ":161";
    endpoint_ = ipv6 ? "udp6:[" + network.insideIpv6() + "]:161" : network.insideAddress() + ":161";
    const std::string community = ipv6 ? "community6 " : "community ";
    const std::string peer = ipv6 ? network.outsideIpv6() : network.outsideAddress();
    // psys* set the starting values and keep the objects writable for "private".
    start(network, dirs,
          "agentAddress " + listen + "\nro" + community + "public " + peer + "\nrw" + community + "private " + peer +
              "\npsysname " + Agent::sysName + "\npsyslocation " + Agent::sysLocation + "\n",
          ipv6 ? "snmpd-namespace6" : "snmpd-namespace", Agent::sysName, false);
}

NamespaceAgent::NamespaceAgent(const NetworkNamespace &network, const TestDirs &dirs, const std::string &listen,
                               const std::string &sysName, const std::string &folder,
                               const std::vector<std::string> &extraConfig)
{
    endpoint_ = listen;
    std::string config =
        "agentAddress " + listen + "\nrocommunity public\nrocommunity6 public\npsysname " + sysName + "\n";
    for (const std::string &line : extraConfig)
        config += line + "\n";
    start(network, dirs, config, folder, sysName, true);
}

void NamespaceAgent::start(const NetworkNamespace &network, const TestDirs &dirs, const std::string &config,
                           const std::string &folder, const std::string &sysName, bool fromInside)
{
    const std::string snmpd = requireDaemon("snmpd", "snmpd");
    const auto directory = daemonDirectory(dirs, folder);
    const auto conf = directory / "snmpd.conf";
    writeTextFile(conf, config);
    pid_ = startProcess(network.inside({snmpd, "-f", "-C", "-c", conf.string(), "-Lf",
                                        (directory / "snmpd.log").string(), "-p",
                                        (directory / "snmpd.pid").string()}),
                        daemonEnvironment(directory), directory);
    // The first endpoint of the list is asked, from where a client of the agent would be.
    const std::string first = endpoint_.substr(0, endpoint_.find(','));
    const bool answers = waitUntil(
        [&] {
            if (waitProcess(pid_, 0ms)) {
                pid_ = -1;
                return true;
            }
            const std::vector<std::string> get = {findExecutable("snmpget"), "-v2c", "-c", "public", "-r", "0", "-t",
                                                  "0.3", "-Oqv", first, "1.3.6.1.2.1.1.5.0"};
            const CommandResult result = runCommand(fromInside ? network.inside(get) : get, 5s);
            return result.status == 0 && result.out.find(sysName) != std::string::npos;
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
