// The BSD socket calls under the WinSock stand-in, behind plain types so that neither side has
// to see the other's declarations (the two share most names). Addresses and ports are in
// network byte order; every failing call gives errno through `error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::winsock::posix {

// A socket address of either family: IPv4 in the first 4 bytes of `address`, IPv6 in all 16.
struct Endpoint {
    bool ipv6 = false;
    std::uint8_t address[16] = {};
    std::uint16_t port = 0;
    std::uint32_t flowInfo = 0; // IPv6 only, as the call gave it
    std::uint32_t scope = 0;    // IPv6 only: the interface of a link-local address
};

// A non-blocking, close-on-exec datagram socket of the family, or -1.
int openUdpSocket(bool ipv6, int &error);
int closeSocket(int fd);
bool bindTo(int fd, const Endpoint &endpoint, int &error);
bool localEndpoint(int fd, Endpoint &endpoint, int &error);
// IPV6_V6ONLY of an IPv6 socket: off, it takes IPv4 peers too (as IPv4-mapped addresses).
bool setIpv6Only(int fd, bool only, int &error);
bool ipv6Only(int fd, bool &only, int &error);

// The socket's receive buffer: asked for at least `bytes` (beyond the system's usual ceiling when
// the process may), and the size the system gives it.
bool setReceiveBuffer(int fd, int bytes, int &error);
bool receiveBuffer(int fd, int &bytes, int &error);

// Bytes sent, or -1.
long sendToEndpoint(int fd, const void *data, std::size_t length, bool dontRoute, const Endpoint &to, int &error);

struct Received {
    long length = -1;              // bytes stored in the buffer, -1 on failure
    std::size_t datagramSize = 0;  // the datagram's real size (larger than the buffer: truncated)
    Endpoint from;
};
Received receiveFrom(int fd, void *buffer, std::size_t length, bool peek, int &error);

bool hostName(char *buffer, std::size_t size, int &error);

enum class ResolveFailure { None, HostNotFound, TryAgain, NoRecovery, NoData, System };

// IPv4 addresses of a host name or dotted address, in resolver order.
struct HostAddresses {
    std::string canonicalName;
    std::vector<std::uint32_t> addresses;
    ResolveFailure failure = ResolveFailure::None;
    int systemError = 0; // errno, when failure is System
};
HostAddresses resolveIpv4(const char *name);

// Dotted text (and the shorter forms a.b.c, a.b, a) to an address; false when it is none.
bool parseIpv4(const char *text, std::uint32_t &address);
// Strict text of either family to its bytes (4 or 16), and back; false, or null, when none.
bool parseAddress(bool ipv6, const char *text, void *address);
const char *addressText(bool ipv6, const void *address, char *text, std::size_t size);

// How many descriptors the process may hold.
int descriptorLimit();

// WinSock code of an errno value, and of a failed resolution (error_map.cpp).
int wsaErrorOfErrno(int error);
int wsaErrorOfResolution(const HostAddresses &result);

} // namespace kv::winsock::posix
