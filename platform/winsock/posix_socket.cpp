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

// Wraps the system's IPv4 datagram calls and resolver so that callers see only integers, strings
// and plain structs. Addresses and ports pass through in network byte order without being swapped,
// in both directions. The calls with an error parameter write it only when they fail, so its value
// means nothing after a success. The resolver instead reports through the failure field of its
// result.
sockaddr_in ipv4Address(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = port;
    in.sin_addr.s_addr = address;
    return in;
}

} // namespace

int openUdpSocket(int &error)
{
    // Both flags are set in the creating call itself, so the descriptor never exists in a blocking
    // state or open to inheritance across an exec.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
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

bool bindIpv4(int fd, std::uint32_t address, std::uint16_t port, int &error)
{
    const sockaddr_in in = ipv4Address(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&in), sizeof in) == 0)
        return true;
    error = errno;
    return false;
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

bool localIpv4(int fd, std::uint32_t &address, std::uint16_t &port, int &error)
{
    // A socket not yet bound succeeds too and yields address 0 and port 0.
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&in), &length) != 0) {
        error = errno;
        return false;
    }
    address = in.sin_addr.s_addr;
    port = in.sin_port;
    return true;
}

long sendToIpv4(int fd, const void *data, std::size_t length, bool dontRoute, std::uint32_t address,
                std::uint16_t port, int &error)
{
    const sockaddr_in to = ipv4Address(address, port);
    // MSG_NOSIGNAL makes a broken pipe come back as an error instead of raising SIGPIPE, which
    // would end the process by default.
    const int flags = MSG_NOSIGNAL | (dontRoute ? MSG_DONTROUTE : 0);
    const ssize_t sent = ::sendto(fd, data, length, flags, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // Zero is a success, as an empty datagram can be sent.
    if (sent < 0)
        error = errno;
    return static_cast<long>(sent);
}

Received receiveFromIpv4(int fd, void *buffer, std::size_t length, bool peek, int &error)
{
    Received received;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes the call return the datagram's real size even when the buffer is smaller.
    const ssize_t size = ::recvfrom(fd, buffer, length, MSG_TRUNC | (peek ? MSG_PEEK : 0),
                                    reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (size < 0) {
        error = errno;
        // The untouched default length of -1 marks the failure; a length of 0 is a real, empty
        // datagram.
        return received;
    }
    received.datagramSize = static_cast<std::size_t>(size);
    // With a 512-byte buffer and a 1500-byte datagram, size is 1500, so datagramSize becomes 1500
    // and length 512. The recvfrom in winsock.cpp compares datagramSize with its buffer length to
    // report WSAEMSGSIZE.
    received.length = static_cast<long>(received.datagramSize < length ? received.datagramSize : length);
    received.address = from.sin_addr.s_addr;
    received.port = from.sin_port;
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
