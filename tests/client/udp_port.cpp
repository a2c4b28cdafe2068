// Free UDP ports on loopback for the peers and programs of one test.
#include "tests/client/kv_driver.h"

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kvtest {

namespace {

// Below Linux's default ephemeral range (32768 and up), above the usual services.
constexpr int firstPort = 20000;
constexpr int lastPort = 32000;

bool canBind(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

bool ipv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

int freeUdpPort()
{
    static std::mutex guard;
    static std::set<int> handedOut;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard lock(guard);
    std::uniform_int_distribution<int> pick(firstPort, lastPort);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = pick(random);
        if (!handedOut.count(port) && canBind(port)) {
            handedOut.insert(port);
            return port;
        }
    }
    throw std::runtime_error("no free UDP port on 127.0.0.1");
}

} // namespace kvtest
