#include "tests/client/dropping_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kvtest {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("the relay cannot bind a socket");
    return fd;
}

} // namespace

DroppingRelay::DroppingRelay(int targetPort, int dropAnswers, Picker droppable) : droppable_(std::move(droppable))
{
    listen_ = boundSocket();
    upstream_ = boundSocket();
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listen_, reinterpret_cast<sockaddr *>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    thread_ = std::thread([this, targetPort, dropAnswers] { run(targetPort, dropAnswers); });
}

DroppingRelay::~DroppingRelay()
{
    stop_ = true;
    thread_.join();
    ::close(listen_);
    ::close(upstream_);
}

void DroppingRelay::run(int targetPort, int dropAnswers)
{
    const sockaddr_in target = loopback(targetPort);
    sockaddr_in sender{};
    bool haveSender = false;
    std::vector<std::uint8_t> buffer(65536);
    while (!stop_) {
        pollfd fds[2] = {{.fd = listen_, .events = POLLIN, .revents = 0}, {.fd = upstream_, .events = POLLIN, .revents = 0}};
        if (::poll(fds, 2, 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            socklen_t length = sizeof sender;
            const ssize_t got =
                ::recvfrom(listen_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&sender), &length);
            if (got > 0) {
                haveSender = true;
                ++forwarded_;
                ::sendto(upstream_, buffer.data(), static_cast<std::size_t>(got), 0,
                         reinterpret_cast<const sockaddr *>(&target), sizeof target);
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t got = ::recv(upstream_, buffer.data(), buffer.size(), 0);
            if (got <= 0 || !haveSender)
                continue;
            if (dropped_ < dropAnswers &&
                (!droppable_ || droppable_(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got)))) {
                ++dropped_;
                continue;
            }
            ++passed_;
            ::sendto(listen_, buffer.data(), static_cast<std::size_t>(got), 0, reinterpret_cast<const sockaddr *>(&sender),
                     sizeof sender);
        }
    }
}

} // namespace kvtest
