// A network beyond this machine for a test: a network namespace of the test's own, joined to
// this one by a veth pair with addresses in 198.18.0.0/15 (the range set aside for testing
// networks), and snmpd running inside it. Both are removed when they go out of scope.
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

    // This side's address of the pair, and the namespace's.
    const std::string &outsideAddress() const { return outside_; }
    const std::string &insideAddress() const { return inside_; }
    // The command as it runs inside the namespace.
    std::vector<std::string> inside(const std::vector<std::string> &argv) const;

private:
    NetworkNamespace() = default;
    std::string name_;
    std::string link_;
    std::string outside_;
    std::string inside_;
};

// snmpd inside the namespace on its address and port 161, answering "public" from this side
// of the pair with sysName as Agent gives it; stopped when it goes out of scope.
class NamespaceAgent {
public:
    NamespaceAgent(const NetworkNamespace &network, const TestDirs &dirs);
    ~NamespaceAgent();
    std::string endpoint() const { return address_ + ":161"; }

private:
    int pid_ = -1;
    std::string address_;
};

} // namespace kvtest
