// The BSD side of the WinSock stand-in (see posix_socket.h).
#include "platform/winsock/posix_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::winsock::posix {

namespace {

socklen_t toSockaddr(const Endpoint &endpoint, sockaddr_storage &storage)
{
    storage = sockaddr_storage{};
    if (endpoint.ipv6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = endpoint.port;
        in6->sin6_flowinfo = endpoint.flowInfo;
        std::memcpy(&in6->sin6_addr, endpoint.address, 16);
        in6->sin6_scope_id = endpoint.scope;
        return sizeof(sockaddr_in6);
    }
    auto *in = reinterpret_cast<sockaddr_in *>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = endpoint.port;
    std::memcpy(&in->sin_addr, endpoint.address, 4);
    return sizeof(sockaddr_in);
}

Endpoint fromSockaddr(const sockaddr_storage &storage)
{
    Endpoint endpoint;
    if (storage.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&storage);
        endpoint.ipv6 = true;
        endpoint.port = in6->sin6_port;
        endpoint.flowInfo = in6->sin6_flowinfo;
        std::memcpy(endpoint.address, &in6->sin6_addr, 16);
        endpoint.scope = in6->sin6_scope_id;
    } else {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&storage);
        endpoint.port = in->sin_port;
        std::memcpy(endpoint.address, &in->sin_addr, 4);
    }
    return endpoint;
}

} // namespace

int openUdpSocket(bool ipv6, int &error)
{
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        error = errno;
    return fd;
}

// The number may be reused by the next descriptor opened, so callers must forget it. closeEntry in
// winsock.cpp stops the notifiers first and drops its table entry afterwards.
int closeSocket(int fd)
{
    return ::close(fd);
}

bool bindTo(int fd, const Endpoint &endpoint, int &error)
{
    sockaddr_storage storage;
    const socklen_t length = toSockaddr(endpoint, storage);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&storage), length) == 0)
        return true;
    error = errno;
    return false;
}

bool setIpv6Only(int fd, bool only, int &error)
{
    const int value = only ? 1 : 0;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &value, sizeof value) == 0)
        return true;
    error = errno;
    return false;
}

bool ipv6Only(int fd, bool &only, int &error)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &value, &length) != 0) {
        error = errno;
        return false;
    }
    only = value != 0;
    return true;
}

bool setReceiveBuffer(int fd, int bytes, int &error)
{
    // The forced form passes the system's ceiling but needs the right to; without it the
    // ordinary form gives what the ceiling allows.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0)
        return true;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0)
        return true;
    // This is the errno of the ordinary form; the forced form's failure is not reported.
    error = errno;
    return false;
}

bool receiveBuffer(int fd, int &bytes, int &error)
{
    socklen_t length = sizeof bytes;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0)
        return true;
    error = errno;
    return false;
}

bool localEndpoint(int fd, Endpoint &endpoint, int &error)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
        error = errno;
        return false;
    }
    endpoint = fromSockaddr(storage);
    return true;
}

long sendToEndpoint(int fd, const void *data, std::size_t length, bool dontRoute, const Endpoint &to, int &error)
{
    sockaddr_storage storage;
    const socklen_t toLength = toSockaddr(to, storage);
    const int flags = MSG_NOSIGNAL | (dontRoute ? MSG_DONTROUTE : 0);
    const ssize_t sent = ::sendto(fd, data, length, flags, reinterpret_cast<const sockaddr *>(&storage), toLength);
    if (sent < 0)
        error = errno;
    return static_cast<long>(sent);
}

Received receiveFrom(int fd, void *buffer, std::size_t length, bool peek, int &error)
{
    Received received;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes the call return the datagram's real size even when the buffer is smaller.
    const ssize_t size = ::recvfrom(fd, buffer, length, MSG_TRUNC | (peek ? MSG_PEEK : 0),
                                    reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (size < 0) {
        error = errno;
        return received;
    }
    received.datagramSize = static_cast<std::size_t>(size);
    received.length = static_cast<long>(received.datagramSize < length ? received.datagramSize : length);
    received.from = fromSockaddr(from);
    return received;
}

bool hostName(char *buffer, std::size_t size, int &error)
{
    // POSIX does not promise a terminator when the name is cut short, so success also requires a
    // null byte within the buffer.
    if (::gethostname(buffer, size) == 0 && std::memchr(buffer, '\0', size) != nullptr)
        return true;
    error = errno == 0 ? ENAMETOOLONG : errno;
    return false;
}

HostAddresses resolveIpv4(const char *name)
{
    HostAddresses result;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing the socket type and protocol keeps the resolver from listing the same address once
    // per socket type.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *list = nullptr;
    const int status = ::getaddrinfo(name, nullptr, &hints, &list);
    switch (status) {
    case 0:
        break;
    case EAI_NONAME:
        result.failure = ResolveFailure::HostNotFound;
        return result;
    case EAI_AGAIN:
        result.failure = ResolveFailure::TryAgain;
        return result;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        result.failure = ResolveFailure::NoData;
        return result;
    case EAI_SYSTEM:
        result.failure = ResolveFailure::System;
        // Saved at once, before a later library call can overwrite errno.
        result.systemError = errno;
        return result;
    default:
        result.failure = ResolveFailure::NoRecovery;
        return result;
    }
    for (const addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        // The resolver puts the canonical name on the first entry only, so the first one found is
        // kept.
        if (result.canonicalName.empty() && entry->ai_canonname != nullptr)
            result.canonicalName = entry->ai_canonname;
        result.addresses.push_back(reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    // Without a canonical name, the name asked for stands in.
    if (result.canonicalName.empty())
        result.canonicalName = name;
    // A result with failure None therefore holds at least one address.
    if (result.addresses.empty())
        result.failure = ResolveFailure::NoData;
    return result;
}

bool parseIpv4(const char *text, std::uint32_t &address)
{
    in_addr parsed{};
    if (::inet_aton(text, &parsed) == 0)
        return false;
    address = parsed.s_addr;
    return true;
}

bool parseAddress(bool ipv6, const char *text, void *address)
{
    return ::inet_pton(ipv6 ? AF_INET6 : AF_INET, text, address) == 1;
}

const char *addressText(bool ipv6, const void *address, char *text, std::size_t size)
{
    return ::inet_ntop(ipv6 ? AF_INET6 : AF_INET, address, text, static_cast<socklen_t>(size));
}

int descriptorLimit()
{
    rlimit limit{};
    // The soft limit is what binds the process. An unlimited or unreadable one has no usable
    // count, so 1024 is returned instead.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return static_cast<int>(limit.rlim_cur);
}

} // namespace kv::winsock::posix
