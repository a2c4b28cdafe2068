// The WinSock 1.1 calls over the BSD layer of posix_socket.h. Sockets live in a table keyed by
// their handle (the descriptor's number); a handle not in the table is WSAENOTSOCK, so a call
// never reaches a descriptor that this layer did not open. Asynchronous notification uses one
// Qt socket notifier per event: the event is switched off when it posts its message and switched
// on again by the call that re-enables it (recvfrom for FD_READ, a send that would block for
// FD_WRITE), so each waiting condition gives one message per turn.
#include "platform/winsock/winsock.h"
#include "platform/winsock/posix_socket.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kv::winsock {

namespace {

constexpr WORD kVersion11 = 0x0101; // minor version in the high byte, major in the low byte
constexpr unsigned short kMaxUdpDatagram = 65467;

// One event's notification. `armed` is whether the event may post its message. The Qt notifier
// is switched off only when it fires while the event is off (the program has not taken the
// condition away), as every switch of a notifier costs the event loop a wake-up; in the usual
// turn the program reads the datagram before the loop waits again, and the notifier stays on.
struct EventWatch {
    std::unique_ptr<QSocketNotifier> notifier;
    bool armed = true;
};

struct SocketEntry {
    int fd = -1;
    bool ipv6 = false;
    HWND hwnd = 0;
    UINT message = 0;
    long events = 0;
    EventWatch read;
    EventWatch write;
};

int startupCount = 0;
int lastError = 0;
std::map<SOCKET, SocketEntry> sockets;

int fail(int error)
{
    lastError = error;
    return SOCKET_ERROR;
}

// The socket's entry, or null with the error set (not started, or not a socket of ours).
SocketEntry *entryOf(SOCKET s)
{
    if (startupCount == 0) {
        lastError = WSANOTINITIALISED;
        return nullptr;
    }
    const auto found = sockets.find(s);
    if (found == sockets.end()) {
        lastError = WSAENOTSOCK;
        return nullptr;
    }
    return &found->second;
}

// Stops both notifiers. Deleting them directly is safe: their handlers only post messages and
// never close a socket, so no notifier is deleted while it is emitting.
void stopNotification(SocketEntry &entry)
{
    entry.read = EventWatch{};
    entry.write = EventWatch{};
    entry.events = 0;
}

void postEvent(SOCKET s, long event)
{
    const auto found = sockets.find(s);
    if (found == sockets.end())
        return;
    SocketEntry &entry = found->second;
    EventWatch &watch = event == FD_READ ? entry.read : entry.write;
    if (!watch.notifier)
        return;
    if (!watch.armed) {
        watch.notifier->setEnabled(false);
        return;
    }
    watch.armed = false;
    // A full queue is tried again on a later turn; a window that is gone never takes the
    // notification, so it stays off until the event is enabled again.
    if (!PostMessage(entry.hwnd, entry.message, s, WSAMAKESELECTREPLY(event, 0)) && IsWindow(entry.hwnd))
        watch.armed = true;
}

EventWatch makeWatch(SOCKET s, int fd, QSocketNotifier::Type type, long event)
{
    EventWatch watch;
    watch.notifier = std::make_unique<QSocketNotifier>(fd, type);
    QObject::connect(watch.notifier.get(), &QSocketNotifier::activated, [s, event] { postEvent(s, event); });
    return watch;
}

void rearm(EventWatch &watch)
{
    if (!watch.notifier)
        return;
    watch.armed = true;
    watch.notifier->setEnabled(true);
}

int sockaddrSize(bool ipv6)
{
    return ipv6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
}

// A socket address of the socket's family; false with the error set when it is none.
bool readEndpoint(const SocketEntry &entry, const sockaddr *name, int nameLength, posix::Endpoint &endpoint)
{
    if (name == nullptr || nameLength < static_cast<int>(sizeof(sockaddr_in))) {
        lastError = WSAEFAULT;
        return false;
    }
    short family = 0;
    std::memcpy(&family, name, sizeof family);
    if (family != (entry.ipv6 ? AF_INET6 : AF_INET)) {
        lastError = WSAEAFNOSUPPORT;
        return false;
    }
    if (nameLength < sockaddrSize(entry.ipv6)) {
        lastError = WSAEFAULT;
        return false;
    }
    endpoint = posix::Endpoint{};
    endpoint.ipv6 = entry.ipv6;
    if (entry.ipv6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, name, sizeof in6);
        endpoint.port = in6.sin6_port;
        endpoint.flowInfo = in6.sin6_flowinfo;
        std::memcpy(endpoint.address, in6.sin6_addr.s6_addr, 16);
        endpoint.scope = in6.sin6_scope_id;
    } else {
        sockaddr_in in{};
        std::memcpy(&in, name, sizeof in);
        endpoint.port = in.sin_port;
        std::memcpy(endpoint.address, &in.sin_addr.s_addr, 4);
    }
    return true;
}

void writeEndpoint(sockaddr *name, const posix::Endpoint &endpoint)
{
    if (endpoint.ipv6) {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = endpoint.port;
        in6.sin6_flowinfo = endpoint.flowInfo;
        std::memcpy(in6.sin6_addr.s6_addr, endpoint.address, 16);
        in6.sin6_scope_id = endpoint.scope;
        std::memcpy(name, &in6, sizeof in6);
        return;
    }
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = endpoint.port;
    std::memcpy(&in.sin_addr.s_addr, endpoint.address, 4);
    std::memcpy(name, &in, sizeof in);
}

void closeEntry(SOCKET s, SocketEntry &entry)
{
    stopNotification(entry);
    posix::closeSocket(entry.fd);
    sockets.erase(s);
}

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    const int major = versionRequested & 0xFF;
    const int minor = (versionRequested >> 8) & 0xFF;
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    if (data == nullptr)
        return WSAEFAULT;
    *data = WSADATA{};
    data->wVersion = kVersion11;
    data->wHighVersion = kVersion11;
    std::snprintf(data->szDescription, sizeof data->szDescription, "WinSock 1.1 over BSD sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    const int limit = posix::descriptorLimit();
    data->iMaxSockets = static_cast<unsigned short>(limit > 32767 ? 32767 : limit);
    data->iMaxUdpDg = kMaxUdpDatagram;
    data->lpVendorInfo = nullptr;
    ++startupCount;
    return 0;
}

int WSACleanup()
{
    if (startupCount == 0)
        return fail(WSANOTINITIALISED);
    if (--startupCount == 0) {
        while (!sockets.empty())
            closeEntry(sockets.begin()->first, sockets.begin()->second);
    }
    return 0;
}

int WSAGetLastError()
{
    return lastError;
}

void WSASetLastError(int error)
{
    lastError = error;
}

SOCKET socket(int af, int type, int protocol)
{
    if (startupCount == 0) {
        lastError = WSANOTINITIALISED;
        return INVALID_SOCKET;
    }
    if (af != AF_INET && af != AF_INET6) {
        lastError = WSAEAFNOSUPPORT;
        return INVALID_SOCKET;
    }
    if (type != SOCK_DGRAM) {
        lastError = WSAESOCKTNOSUPPORT;
        return INVALID_SOCKET;
    }
    if (protocol != 0 && protocol != IPPROTO_UDP) {
        lastError = WSAEPROTONOSUPPORT;
        return INVALID_SOCKET;
    }
    int error = 0;
    const bool ipv6 = af == AF_INET6;
    const int fd = posix::openUdpSocket(ipv6, error);
    if (fd < 0) {
        lastError = posix::wsaErrorOfErrno(error);
        return INVALID_SOCKET;
    }
    if (ipv6 && !posix::setIpv6Only(fd, true, error)) {
        posix::closeSocket(fd);
        lastError = posix::wsaErrorOfErrno(error);
        return INVALID_SOCKET;
    }
    const auto s = static_cast<SOCKET>(fd);
    sockets[s].fd = fd;
    sockets[s].ipv6 = ipv6;
    return s;
}

int bind(SOCKET s, const sockaddr *name, int nameLength)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    posix::Endpoint endpoint;
    if (!readEndpoint(*entry, name, nameLength, endpoint))
        return SOCKET_ERROR;
    int error = 0;
    if (!posix::bindTo(entry->fd, endpoint, error))
        return fail(posix::wsaErrorOfErrno(error));
    return 0;
}

int closesocket(SOCKET s)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    closeEntry(s, *entry);
    return 0;
}

int getsockname(SOCKET s, sockaddr *name, int *nameLength)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    if (name == nullptr || nameLength == nullptr || *nameLength < sockaddrSize(entry->ipv6))
        return fail(WSAEFAULT);
    posix::Endpoint endpoint;
    int error = 0;
    if (!posix::localEndpoint(entry->fd, endpoint, error))
        return fail(posix::wsaErrorOfErrno(error));
    writeEndpoint(name, endpoint);
    *nameLength = sockaddrSize(entry->ipv6);
    return 0;
}

int sendto(SOCKET s, const char *buffer, int length, int flags, const sockaddr *to, int toLength)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    if ((flags & ~MSG_DONTROUTE) != 0)
        return fail(WSAEOPNOTSUPP);
    if (length < 0 || (buffer == nullptr && length > 0))
        return fail(WSAEFAULT);
    if (to == nullptr)
        return fail(WSAEDESTADDRREQ);
    posix::Endpoint endpoint;
    if (!readEndpoint(*entry, to, toLength, endpoint))
        return SOCKET_ERROR;
    if (length > kMaxUdpDatagram)
        return fail(WSAEMSGSIZE);
    int error = 0;
    const long sent = posix::sendToEndpoint(entry->fd, buffer, static_cast<std::size_t>(length),
                                            (flags & MSG_DONTROUTE) != 0, endpoint, error);
    if (sent < 0) {
        const int code = posix::wsaErrorOfErrno(error);
        if (code == WSAEWOULDBLOCK)
            rearm(entry->write); // FD_WRITE again once the socket can take data
        return fail(code);
    }
    return static_cast<int>(sent);
}

int recvfrom(SOCKET s, char *buffer, int length, int flags, sockaddr *from, int *fromLength)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    // Whatever the outcome, FD_READ is enabled again: it is posted anew while datagrams wait.
    rearm(entry->read);
    if ((flags & ~MSG_PEEK) != 0)
        return fail(WSAEOPNOTSUPP);
    if (length < 0 || (buffer == nullptr && length > 0))
        return fail(WSAEFAULT);
    if (from != nullptr && (fromLength == nullptr || *fromLength < sockaddrSize(entry->ipv6)))
        return fail(WSAEFAULT);
    int error = 0;
    const posix::Received received =
        posix::receiveFrom(entry->fd, buffer, static_cast<std::size_t>(length), (flags & MSG_PEEK) != 0, error);
    if (received.length < 0)
        return fail(posix::wsaErrorOfErrno(error));
    if (from != nullptr) {
        writeEndpoint(from, received.from);
        *fromLength = sockaddrSize(received.from.ipv6);
    }
    if (received.datagramSize > static_cast<std::size_t>(length))
        return fail(WSAEMSGSIZE);
    return static_cast<int>(received.length);
}

int setsockopt(SOCKET s, int level, int option, const char *value, int length)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    const bool v6Only = level == IPPROTO_IPV6 && option == IPV6_V6ONLY;
    if (!v6Only && (level != SOL_SOCKET || option != SO_RCVBUF))
        return fail(WSAENOPROTOOPT);
    if (value == nullptr || length < static_cast<int>(sizeof(int)))
        return fail(WSAEFAULT);
    if (v6Only && !entry->ipv6)
        return fail(WSAEINVAL);
    int bytes = 0;
    std::memcpy(&bytes, value, sizeof bytes);
    int error = 0;
    if (v6Only ? !posix::setIpv6Only(entry->fd, bytes != 0, error) : !posix::setReceiveBuffer(entry->fd, bytes, error))
        return fail(posix::wsaErrorOfErrno(error));
    return 0;
}

int getsockopt(SOCKET s, int level, int option, char *value, int *length)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    const bool v6Only = level == IPPROTO_IPV6 && option == IPV6_V6ONLY;
    if (!v6Only && (level != SOL_SOCKET || option != SO_RCVBUF))
        return fail(WSAENOPROTOOPT);
    if (value == nullptr || length == nullptr || *length < static_cast<int>(sizeof(int)))
        return fail(WSAEFAULT);
    if (v6Only && !entry->ipv6)
        return fail(WSAEINVAL);
    int bytes = 0;
    int error = 0;
    bool only = false;
    if (v6Only ? !posix::ipv6Only(entry->fd, only, error) : !posix::receiveBuffer(entry->fd, bytes, error))
        return fail(posix::wsaErrorOfErrno(error));
    if (v6Only)
        bytes = only ? 1 : 0;
    std::memcpy(value, &bytes, sizeof bytes);
    *length = sizeof bytes;
    return 0;
}

int gethostname(char *name, int nameLength)
{
    if (startupCount == 0)
        return fail(WSANOTINITIALISED);
    if (name == nullptr || nameLength <= 0)
        return fail(WSAEFAULT);
    int error = 0;
    if (!posix::hostName(name, static_cast<std::size_t>(nameLength), error))
        return fail(error == ENAMETOOLONG ? WSAEFAULT : posix::wsaErrorOfErrno(error));
    return 0;
}

hostent *gethostbyname(const char *name)
{
    // The one entry this call hands out, rebuilt by each call.
    static std::string hostName;
    static std::vector<std::array<char, 4>> addressBytes;
    static std::vector<char *> addressList;
    static char *noAliases[] = {nullptr};
    static hostent entry{};

    if (startupCount == 0) {
        lastError = WSANOTINITIALISED;
        return nullptr;
    }
    if (name == nullptr) {
        lastError = WSAEFAULT;
        return nullptr;
    }
    const posix::HostAddresses resolved = posix::resolveIpv4(name);
    if (resolved.failure != posix::ResolveFailure::None) {
        lastError = posix::wsaErrorOfResolution(resolved);
        return nullptr;
    }
    hostName = resolved.canonicalName;
    addressBytes.assign(resolved.addresses.size(), {});
    addressList.clear();
    for (std::size_t i = 0; i < resolved.addresses.size(); ++i) {
        std::memcpy(addressBytes[i].data(), &resolved.addresses[i], 4);
        addressList.push_back(addressBytes[i].data());
    }
    addressList.push_back(nullptr);
    entry.h_name = hostName.data();
    entry.h_aliases = noAliases;
    entry.h_addrtype = AF_INET;
    entry.h_length = 4;
    entry.h_addr_list = addressList.data();
    return &entry;
}

std::uint32_t inet_addr(const char *text)
{
    std::uint32_t address = 0;
    if (text == nullptr || !posix::parseIpv4(text, address))
        return INADDR_NONE;
    return address;
}

char *inet_ntoa(in_addr address)
{
    // Written digit by digit rather than through printf, as the helper names the sender of every
    // datagram it receives with it.
    static char text[16];
    unsigned char bytes[4];
    std::memcpy(bytes, &address.s_addr, 4);
    char *end = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *end++ = '.';
        end = std::to_chars(end, text + sizeof text - 1, bytes[i]).ptr;
    }
    *end = '\0';
    return text;
}

int inet_pton(int af, const char *text, void *address)
{
    if (af != AF_INET && af != AF_INET6) {
        lastError = WSAEAFNOSUPPORT;
        return -1;
    }
    if (text == nullptr || address == nullptr) {
        lastError = WSAEFAULT;
        return -1;
    }
    return posix::parseAddress(af == AF_INET6, text, address) ? 1 : 0;
}

const char *inet_ntop(int af, const void *address, char *text, std::size_t size)
{
    if (af != AF_INET && af != AF_INET6) {
        lastError = WSAEAFNOSUPPORT;
        return nullptr;
    }
    if (address == nullptr || text == nullptr) {
        lastError = WSAEFAULT;
        return nullptr;
    }
    const char *written = posix::addressText(af == AF_INET6, address, text, size);
    if (written == nullptr)
        lastError = WSAEINVAL;
    return written;
}

std::uint16_t htons(std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    std::uint16_t result;
    std::memcpy(&result, bytes, 2);
    return result;
}

std::uint16_t ntohs(std::uint16_t value)
{
    return htons(value);
}

std::uint32_t htonl(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    std::uint32_t result;
    std::memcpy(&result, bytes, 4);
    return result;
}

std::uint32_t ntohl(std::uint32_t value)
{
    return htonl(value);
}

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events)
{
    SocketEntry *entry = entryOf(s);
    if (entry == nullptr)
        return SOCKET_ERROR;
    if (events != 0 && !IsWindow(hwnd))
        return fail(WSAEINVAL);
    stopNotification(*entry);
    entry->hwnd = hwnd;
    entry->message = message;
    entry->events = events;
    if (events & FD_READ)
        entry->read = makeWatch(s, entry->fd, QSocketNotifier::Read, FD_READ);
    if (events & FD_WRITE)
        entry->write = makeWatch(s, entry->fd, QSocketNotifier::Write, FD_WRITE);
    return 0;
}

} // namespace kv::winsock
