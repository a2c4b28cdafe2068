// The BSD socket calls under the WinSock stand-in, behind plain types so that neither side has
// to see the other's declarations (the two share most names). Addresses and ports are in
// network byte order; every failing call gives errno through `error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::winsock::posix {

// A non-blocking, close-on-exec IPv4 datagram socket, or -1.
int openUdpSocket(int &error);
int closeSocket(int fd);
bool bindIpv4(int fd, std::uint32_t address, std::uint16_t port, int &error);
bool localIpv4(int fd, std::uint32_t &address, std::uint16_t &port, int &error);

// The socket's receive buffer: asked for at least `bytes` (beyond the system's usual ceiling when
// the process may), and the size the system gives it.
bool setReceiveBuffer(int fd, int bytes, int &error);
bool receiveBuffer(int fd, int &bytes, int &error);

// Bytes sent, or -1.
long sendToIpv4(int fd, const void *data, std::size_t length, bool dontRoute, std::uint32_t address,
                std::uint16_t port, int &error);

struct Received {
    long length = -1;              // bytes stored in the buffer, -1 on failure
    std::size_t datagramSize = 0;  // the datagram's real size (larger than the buffer: truncated)
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};
Received receiveFromIpv4(int fd, void *buffer, std::size_t length, bool peek, int &error);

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

// How many descriptors the process may hold.
int descriptorLimit();

// WinSock code of an errno value, and of a failed resolution (error_map.cpp).
int wsaErrorOfErrno(int error);
int wsaErrorOfResolution(const HostAddresses &result);

} // namespace kv::winsock::posix
