// A network beyond this machine for a test: a network namespace of the test's own, joined to
// this one by a veth pair with addresses in 198.18.0.0/15 and 2001:db8::/32 (the ranges set aside
// for testing networks and documentation), and snmpd running inside it. Both are removed when
// they go out of scope, with the namespace's own name service files (/etc/netns/<name>).
#pragma once

#include "tests/client/kv_driver.h"

#include <memory>

namespace kvtest {

class NetworkNamespace {
public:
    // The namespace with its pair up, or null with the reason in whyNot (not root, no
    // namespaces here, ip missing).
    static std::unique_ptr<NetworkNamespace> create(std::string &whyNot);
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace &) = delete;
    NetworkNamespace &operator=(const NetworkNamespace &) = delete;

    // This side's address of the pair, and the namespace's, of each family (IPv6 ones empty on
    // a system without IPv6).
    const std::string &outsideAddress() const { return outside_; }
    const std::string &insideAddress() const { return inside_; }
    const std::string &outsideIpv6() const { return outside6_; }
    const std::string &insideIpv6() const { return inside6_; }
    // The command as it runs inside the namespace.
    std::vector<std::string> inside(const std::vector<std::string> &argv) const;
    // Gives commands inside the namespace this hosts file and a name service that reads files
    // only, so that no name they look up goes to a name server.
    void useHostsFile(const std::string &hosts) const;

private:
    NetworkNamespace() = default;
    std::string name_;
    std::string link_;
    std::string outside_;
    std::string inside_;
    std::string outside6_;
    std::string inside6_;
};

// snmpd inside the namespace on one of its addresses and port 161 only, answering "public"
// (and "private" for sets) from this side of the pair with sysName as Agent gives it, or
// listening where `listen` says ("udp:127.0.0.1:1161,udp6:[::1]:1161") answering everyone
// "public", with the configuration lines given (SNMPv3 users);
// stopped when it goes out of scope.
class NamespaceAgent {
public:
    enum class Family { Ipv4, Ipv6 };
    NamespaceAgent(const NetworkNamespace &network, const TestDirs &dirs, Family family = Family::Ipv4);
    NamespaceAgent(const NetworkNamespace &network, const TestDirs &dirs, const std::string &listen,
                   const std::string &sysName, const std::string &folder,
                   const std::vector<std::string> &extraConfig = {});
    ~NamespaceAgent();
    // The endpoint snmpget inside the namespace, or on this side, reaches it at.
    std::string endpoint() const { return endpoint_; }

private:
    void start(const NetworkNamespace &network, const TestDirs &dirs, const std::string &config,
               const std::string &folder, const std::string &sysName, bool fromInside);
    int pid_ = -1;
    std::string endpoint_;
};

} // namespace kvtest
