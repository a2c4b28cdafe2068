// WinSock 1.1 as the kit uses it: datagram sockets with asynchronous notification by window
// message, with the IPv6 additions of WinSock 2 (AF_INET6, sockaddr_in6, IPV6_V6ONLY,
// inet_pton, inet_ntop) that a helper serving IPv6 agents needs. Written from the published
// meanings of the interface; implemented over BSD sockets, served on the program's one thread
// by Qt socket notifiers.
//
// Names. The WinSock names (socket, bind, sendto, sockaddr_in, AF_INET, ...) are the C
// library's names too. They are declared here in namespace kv::winsock, which has C++ linkage,
// so nothing collides with libc at link time; the header then makes them visible at global
// scope with a using-directive, so kit code calls them as WinSock programs do. A translation
// unit must therefore not include both this header and the BSD socket headers (the check
// below stops that early), nor headers that declare `sockaddr` or `hostent` at global scope
// (Qt's network headers do). Define KV_WINSOCK_NO_GLOBAL_NAMES before including to keep the
// names inside the namespace.
//
// Behaviour beyond the published meanings, chosen for a program with one thread:
// - every socket is non-blocking from its creation, so no call can stall the message loop;
//   a call that would wait fails with WSAEWOULDBLOCK instead;
// - only AF_INET and AF_INET6 SOCK_DGRAM sockets exist (the kit needs nothing else); an
//   address of the other family than the socket's is WSAEAFNOSUPPORT (an IPv6 socket reaches
//   an IPv4 peer by its IPv4-mapped address, ::ffff:a.b.c.d, as on the original);
// - an IPv6 socket starts with IPV6_V6ONLY on, as the original's do;
// - a handle that this layer did not create is WSAENOTSOCK, whatever descriptor it names;
// - SO_RCVBUF passes the system's usual ceiling when the process has the right to, and reads
//   back the size the system gave (which on this system counts its own bookkeeping too).
#pragma once

#if defined(AF_INET) || defined(INADDR_NONE)
#error "platform/winsock/winsock.h and the BSD socket headers cannot share a translation unit"
#endif

#include "platform/windows.h"

#include <cstddef>
#include <cstdint>

namespace kv::winsock {

// The original's u_short and u_long (16 and 32 bits) are spelled as fixed-width types here:
// the C library already declares u_long, with another width, at global scope.
using SOCKET = std::uint32_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
constexpr int SOCKET_ERROR = -1;

// ---- addresses ---------------------------------------------------------------------------
constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int PF_INET = AF_INET;
constexpr int AF_INET6 = 23;
constexpr int PF_INET6 = AF_INET6;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_UDP = 17;
constexpr int IPPROTO_IPV6 = 41;

constexpr std::uint32_t INADDR_ANY = 0x00000000;
constexpr std::uint32_t INADDR_LOOPBACK = 0x7F000001; // host byte order, as on the original
constexpr std::uint32_t INADDR_BROADCAST = 0xFFFFFFFF;
constexpr std::uint32_t INADDR_NONE = 0xFFFFFFFF;

// An IPv4 address in network byte order. `s_addr` is a member here (a macro on the original).
struct in_addr {
    std::uint32_t s_addr;
};

struct sockaddr {
    std::uint16_t sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    std::uint16_t sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16);

// An IPv6 address, its 16 bytes in network order.
struct in6_addr {
    std::uint8_t s6_addr[16];
};

struct sockaddr_in6 {
    short sin6_family;
    std::uint16_t sin6_port; // network byte order
    std::uint32_t sin6_flowinfo;
    in6_addr sin6_addr;
    std::uint32_t sin6_scope_id; // the interface of a link-local address
};
static_assert(sizeof(sockaddr_in6) == 28);

// Room for a socket address of either family.
struct alignas(8) sockaddr_storage {
    short ss_family;
    char ss_pad[126];
};

// The library owns the entry; it stays valid until the next gethostbyname call.
struct hostent {
    char *h_name;
    char **h_aliases;
    short h_addrtype;
    short h_length;
    char **h_addr_list; // null-terminated list of h_length-byte addresses
};

// ---- start-up ----------------------------------------------------------------------------
constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg; // largest datagram sendto accepts: 65467
    char *lpVendorInfo;
};
using LPWSADATA = WSADATA *;

// Version 1.1 is the only one; a request below it fails with WSAVERNOTSUPPORTED, a request
// above it succeeds with wVersion 1.1. Returns 0 or the error code (not WSAGetLastError).
int WSAStartup(WORD versionRequested, LPWSADATA data);
// Undoes one WSAStartup; the last one closes every socket still open.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// ---- sockets -----------------------------------------------------------------------------
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_DONTROUTE = 0x4;

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr *name, int nameLength);
int closesocket(SOCKET s);
int getsockname(SOCKET s, sockaddr *name, int *nameLength);
int sendto(SOCKET s, const char *buffer, int length, int flags, const sockaddr *to, int toLength);
// A datagram longer than `length` fills the buffer with its first bytes, is consumed, and the
// call fails with WSAEMSGSIZE.
int recvfrom(SOCKET s, char *buffer, int length, int flags, sockaddr *from, int *fromLength);

// ---- options -----------------------------------------------------------------------------
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_RCVBUF = 0x1002;
constexpr int IPV6_V6ONLY = 27;

// Only SOL_SOCKET / SO_RCVBUF and, on an IPv6 socket, IPPROTO_IPV6 / IPV6_V6ONLY (each an int)
// are known; any other option is WSAENOPROTOOPT (IPV6_V6ONLY on an IPv4 socket: WSAEINVAL).
int setsockopt(SOCKET s, int level, int option, const char *value, int length);
int getsockopt(SOCKET s, int level, int option, char *value, int *length);

// ---- names and byte order ----------------------------------------------------------------
int gethostname(char *name, int nameLength);
hostent *gethostbyname(const char *name);
std::uint32_t inet_addr(const char *text); // INADDR_NONE when the text is no address
char *inet_ntoa(in_addr address);   // static buffer, valid until the next call
// Strict text of the family (dotted IPv4; IPv6 without zone) to its bytes: 1, 0 when the text is
// no address, -1 (WSAEAFNOSUPPORT) for another family.
int inet_pton(int af, const char *text, void *address);
// The address as text (IPv6 in RFC 5952's form), or null (WSAEAFNOSUPPORT, or WSAEINVAL when
// the buffer is too small).
const char *inet_ntop(int af, const void *address, char *text, std::size_t size);
std::uint16_t htons(std::uint16_t value);
std::uint16_t ntohs(std::uint16_t value);
std::uint32_t htonl(std::uint32_t value);
std::uint32_t ntohl(std::uint32_t value);

// ---- asynchronous notification -----------------------------------------------------------
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

// Posts `message` to the window (wParam the socket, lParam WSAMAKESELECTREPLY(event, error))
// for the events asked for, and makes the socket non-blocking. FD_READ is posted when a
// datagram waits, and again after each recvfrom while datagrams still wait. FD_WRITE is posted
// once when the socket is ready to send, and again after a send that would have blocked, once
// the socket can take data. Events 0 stops the notification; messages already posted stay in
// the queue.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);

// ---- error codes -------------------------------------------------------------------------
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

} // namespace kv::winsock

#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)
#define WSAMAKESELECTREPLY(event, error) MAKELPARAM(event, error)

#ifndef KV_WINSOCK_NO_GLOBAL_NAMES
using namespace kv::winsock;
#endif
