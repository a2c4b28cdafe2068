// A UDP socket on 127.0.0.1 (or ::1) playing an agent, a trap source or a program holding a port, made
// straight on the BSD sockets so that it shares nothing with the WinSock stand-in under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace transport_test {

class UdpPeer {
public:
    enum class Family { Ipv4, Ipv6 };
    // Bound to 127.0.0.1:port, or [::1]:port (0: any free port). Fails the test when the port
    // is taken.
    explicit UdpPeer(std::uint16_t port = 0) : UdpPeer(Family::Ipv4, port) {}
    explicit UdpPeer(Family family, std::uint16_t port = 0);
    ~UdpPeer();
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    std::uint16_t port() const { return port_; }
    void sendTo(std::uint16_t port, const std::string &payload) const;
    // Every datagram waiting now, without blocking.
    std::vector<std::string> receiveWaiting() const;
    struct Datagram {
        std::string payload;
        std::uint16_t senderPort = 0;
    };
    // The same, each with the port it came from.
    std::vector<Datagram> receiveWaitingWithSender() const;

private:
    bool ipv6_ = false;
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace transport_test
