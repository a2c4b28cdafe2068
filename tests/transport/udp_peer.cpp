#include "tests/transport/udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace transport_test {

namespace {

socklen_t loopback(bool ipv6, std::uint16_t port, sockaddr_storage &storage)
{
    storage = sockaddr_storage{};
    if (ipv6) {
        auto &address = reinterpret_cast<sockaddr_in6 &>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        return sizeof address;
    }
    auto &address = reinterpret_cast<sockaddr_in &>(storage);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof address;
}

} // namespace

UdpPeer::UdpPeer(Family family, std::uint16_t port) : ipv6_(family == Family::Ipv6)
{
    fd_ = ::socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    sockaddr_storage address;
    socklen_t length = loopback(ipv6_, port, address);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr *>(&address), length), 0)
        << (ipv6_ ? "[::1]:" : "127.0.0.1:") << port << ": " << std::strerror(errno);
    length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
}

UdpPeer::~UdpPeer()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void UdpPeer::sendTo(std::uint16_t port, const std::string &payload) const
{
    sockaddr_storage to;
    const socklen_t length = loopback(ipv6_, port, to);
    const ssize_t sent =
        ::sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&to), length);
    EXPECT_EQ(sent, static_cast<ssize_t>(payload.size())) << std::strerror(errno);
}

std::vector<std::string> UdpPeer::receiveWaiting() const
{
    std::vector<std::string> payloads;
    for (Datagram &datagram : receiveWaitingWithSender())
        payloads.push_back(std::move(datagram.payload));
    return payloads;
}

std::vector<UdpPeer::Datagram> UdpPeer::receiveWaitingWithSender() const
{
    std::vector<Datagram> datagrams;
    std::string buffer(65536, '\0');
    for (;;) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t size =
            ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (size < 0)
            break;
        datagrams.push_back({std::string(buffer.data(), static_cast<std::size_t>(size)),
                             ntohs(reinterpret_cast<const sockaddr_in &>(from).sin_port)});
    }
    return datagrams;
}

} // namespace transport_test
