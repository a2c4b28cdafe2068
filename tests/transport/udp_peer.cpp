/*
 * Exchanges UDP datagrams over the loopback address for tests that need a partner outside WinSock.
 * The constructor binds the socket and notes its actual port; sending and receiving then use that
 * one descriptor until the destructor closes it. Receiving drains what has arrived and returns, so
 * a caller expecting a later datagram has to ask again.
 */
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

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

UdpPeer::UdpPeer(std::uint16_t port)
{
    // SOCK_NONBLOCK is what ends the receive loop: on a blocking socket recvfrom would wait once
    // the queue is empty.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    sockaddr_in address = loopback(port);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0)
        << "127.0.0.1:" << port << ": " << std::strerror(errno);
    // With port 0 the system picks the port during bind, so the address is read back to learn it.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
}

UdpPeer::~UdpPeer()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void UdpPeer::sendTo(std::uint16_t port, const std::string &payload) const
{
    const sockaddr_in to = loopback(port);
    const ssize_t sent =
        ::sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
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
    // Larger than any UDP payload over IPv4 (at most 65507 bytes), so no datagram is cut.
    std::string buffer(65536, '\0');
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size =
            ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &length);
        // Only a negative result ends the loop. An empty datagram gives size 0 and is kept as an
        // empty payload.
        if (size < 0)
            break;
        datagrams.push_back({std::string(buffer.data(), static_cast<std::size_t>(size)), ntohs(from.sin_port)});
    }
    return datagrams;
}

} // namespace transport_test
