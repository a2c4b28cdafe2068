#include "transport/transport.h"

#include "database/profile_number.h"
#include "database/transport_section.h"
#include "platform/kernel/profile_file.h"
#include "transport/helper_messages.h"
#include "platform/winsnmp/entity_address.h"
#include "transport/resources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace kv::wsock {

namespace {

constexpr WORD kWinSockVersion11 = 0x0101;
constexpr int kHostNameSize = 64;
constexpr smiUINT32 kLargestDatagram = 32767;

} // namespace

namespace {

constexpr char kDatabase[] = "KV_WSNMP.INI";

// How the helper names a socket address: dotted IPv4, IPv6 text (a zone as the interface's
// number), and an IPv4 peer that reached a dual-stack socket by its IPv4 address, as on an
// IPv4 socket.
std::string addressText(const sockaddr_storage &address)
{
    if (address.ss_family != AF_INET6)
        return inet_ntoa(reinterpret_cast<const sockaddr_in &>(address).sin_addr);
    const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(address);
    static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(in6.sin6_addr.s6_addr, kMapped, sizeof kMapped) == 0) {
        in_addr ipv4{};
        std::memcpy(&ipv4.s_addr, in6.sin6_addr.s6_addr + 12, 4);
        return inet_ntoa(ipv4);
    }
    char text[KVWSNMP_ADDRESS_TEXT_SIZE] = {};
    if (inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text) == nullptr)
        return "::";
    std::string result = text;
    if (in6.sin6_scope_id != 0)
        result += "%" + std::to_string(in6.sin6_scope_id);
    return result;
}

// The database's bytes; nullopt when there is none (which is no fault: every setting has its
// default). `problem` says why a file that is there cannot be read at all.
std::optional<std::string> databaseContents(const std::string &path, std::string &problem)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return std::nullopt;
    if (std::filesystem::is_directory(status)) {
        problem = "a directory";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string contents;
    char chunk[4096];
    while (file && (file.read(chunk, sizeof chunk), file.gcount() > 0))
        contents.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (!file.is_open() || file.bad()) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    return contents;
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
}

// Whether control characters may hide the HostAddress the operator meant. The profile read
// spoils only a line that holds one; but when that line is the [Transport] header or the
// HostAddress entry, the address would be lost and every address taken in its place. The file
// is read once more without its control characters: a HostAddress that differs then (found
// only then, or with another value) is unclear.
bool hostAddressUnclear(const std::string &contents)
{
    if (std::none_of(contents.begin(), contents.end(), isControl))
        return false;
    std::string cleaned = contents;
    std::erase_if(cleaned, isControl);
    return kv::kernel::ProfileFile::parse(contents).value("Transport", "HostAddress") !=
           kv::kernel::ProfileFile::parse(cleaned).value("Transport", "HostAddress");
}

std::string transportValue(const char *key)
{
    char value[kHostNameSize] = "";
    GetPrivateProfileString("Transport", key, "", value, sizeof value, kDatabase);
    return value;
}

} // namespace

std::optional<TransportSettings> readTransportSettings(HelperLog &log)
{
    TransportSettings settings;
    const std::string path = kv::kernel::profilePath(kDatabase);
    // Defaults in place of a HostAddress that could not be read would open the sockets wider
    // than the operator asked: the helper opens none and says why, also to the program that
    // started it (whose standard error is the helper's).
    const auto refuse = [&](UINT messageId, const std::string &reason) {
        const std::string detail = ": " + path + ": " + reason;
        log.note(messageId, 0, detail);
        std::fprintf(stderr, "%s: %s%s\n", program_invocation_short_name, log.text(messageId).c_str(),
                     detail.c_str());
        std::fflush(stderr);
    };
    std::string problem;
    const std::optional<std::string> contents = databaseContents(path, problem);
    if (!problem.empty()) {
        refuse(IDS_DATABASE_UNREADABLE, problem);
        return std::nullopt;
    }
    if (contents && hostAddressUnclear(*contents)) {
        refuse(IDS_HOST_ADDRESS_UNCLEAR, "control characters in the [Transport] header or the HostAddress line");
        return std::nullopt;
    }
    settings.hostAddress = transportValue("HostAddress");
    // A value that is no port number from 1 to 65535 leaves the standard trap port.
    const std::string trapPort = transportValue("TrapPort");
    if (const auto port = kv::database::trapPortSetting(trapPort))
        settings.trapPort = *port;
    else
        log.note(IDS_SETTING_UNUSABLE, 0, ": " + path + " [Transport] TrapPort=" + trapPort);
    // A bound below a few lines would start a new file for every entry.
    constexpr unsigned long long kSmallestLog = 1024;
    if (const std::string maxLogSize = transportValue("MaxLogSize"); !maxLogSize.empty()) {
        if (const auto bytes = kv::database::profileNumber(maxLogSize, kSmallestLog, UINT64_MAX))
            settings.maxLogSize = *bytes;
        else
            log.note(IDS_SETTING_UNUSABLE, 0, ": " + path + " [Transport] MaxLogSize=" + maxLogSize);
    }
    return settings;
}

WORD receiveBufferSize(unsigned maxUdpDatagram)
{
    if (maxUdpDatagram == 0 || maxUdpDatagram > KVWSNMP_MAX_RECEIVED_DATAGRAM)
        return KVWSNMP_MAX_RECEIVED_DATAGRAM;
    return static_cast<WORD>(maxUdpDatagram);
}

Transport::Transport(HelperLog &log, HelperLibrary &library, TransportSettings settings)
    : log_(log), library_(library), settings_(std::move(settings)),
      queue_(
          log,
          [this](const std::uint8_t *data, int length, const sockaddr *to, int toLength, bool fromTrapSocket) {
              return sendto(fromTrapSocket ? trapSocket_ : requestSocket_, reinterpret_cast<const char *>(data),
                            length, 0, to, toLength);
          },
          [this] {
              PostMessage(helper_, WM_REQUEST_SOCKET_EVENT, requestSocket_, WSAMAKESELECTREPLY(FD_WRITE, 0));
          }),
      hubReportLog_(log)
{
}

Transport::~Transport()
{
    if (winsockStarted_)
        shutDown();
}

bool Transport::start(HWND helper)
{
    helper_ = helper;
    hubReportLog_.setTimerWindow(helper);
    queue_.clear();

    WSADATA data{};
    const int started = WSAStartup(kWinSockVersion11, &data);
    if (started != 0) {
        log_.write(IDS_WSASTARTUP_FAILED, static_cast<short>(started));
        return false;
    }
    winsockStarted_ = true;

    bufferSize_ = receiveBufferSize(data.iMaxUdpDg);
    buffer_ = GlobalAllocPtr(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, bufferSize_);
    if (buffer_ == nullptr) {
        log_.write(IDS_BUFFER_ALLOC_FAILED, static_cast<short>(bufferSize_));
        WSACleanup();
        winsockStarted_ = false;
        return false;
    }

    if (!chooseSocketAddress())
        return failStart(IDS_GETHOSTBYNAME_FAILED, [&](int) {
            log_.note(IDS_HOST_ADDRESS_UNRESOLVED, 0,
                      ": " + kv::kernel::profilePath(kDatabase) + " [Transport] HostAddress=" + settings_.hostAddress);
        });
    requestSocket_ = openSocket();
    if (requestSocket_ == INVALID_SOCKET && dualStack_) {
        // No IPv6 here: both sockets take the IPv4 wildcard, as without IPv6 support.
        log_.note(IDS_NO_IPV6, WSAGetLastError());
        in_addr any{};
        any.s_addr = INADDR_ANY;
        useIpv4Address(any);
        requestSocket_ = openSocket();
    }
    if (requestSocket_ == INVALID_SOCKET)
        return failStart(IDS_SOCKET_FAILED);
    queue_.setIpv6Sockets(ipv6_);
    requestAddress_ = trapAddress_;
    reinterpret_cast<sockaddr_in &>(requestAddress_).sin_port = 0; // the port field lies at the same place in both

    if (bind(requestSocket_, reinterpret_cast<const sockaddr *>(&requestAddress_), addressLength()) == SOCKET_ERROR)
        return failStart(IDS_BIND_FAILED, [&](int error) { logUnboundSocket("request", requestAddress_, error); });
    if (WSAAsyncSelect(requestSocket_, helper, WM_REQUEST_SOCKET_EVENT, FD_READ | FD_WRITE) == SOCKET_ERROR)
        return failStart(IDS_ASYNCSELECT_FAILED);

    switch (library_.registerHelper(helper, WM_SEND_REQUEST, WM_OPEN_TRAP_PORT, WM_CLOSE_TRAP_PORT, WM_SHUT_DOWN,
                                    WM_HUB_REPORT)) {
    case HelperRegistration::registered:
        return true;
    case HelperRegistration::anotherHelperServes:
        // Two programs that found no helper start one each; the one that comes second ends.
        log_.write(IDS_ANOTHER_HELPER_SERVES, 0);
        break;
    case HelperRegistration::hubUnavailable:
        log_.note(IDS_HUB_NOT_STARTED, 0);
        break;
    }
    abandonStart();
    return false;
}

bool Transport::chooseSocketAddress()
{
    std::string host = settings_.hostAddress;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // Without a host address, or with a wildcard, both sockets take every address of the
    // machine, so that agents and trap senders on every network, of either family, reach the
    // helper.
    if (host.empty() || host == "0.0.0.0" || host == "::") {
        useIpv6Address(in6_addr{}, 0, true);
        return true;
    }
    if (host.find(':') != std::string::npos) {
        const auto bytes = kv::winsnmp::ipBytes(host);
        if (!bytes || bytes->family != 6) {
            WSASetLastError(WSAHOST_NOT_FOUND);
            return false;
        }
        in6_addr address{};
        std::memcpy(address.s6_addr, bytes->bytes.data(), 16);
        useIpv6Address(address, bytes->scope, false);
        return true;
    }
    // An IPv4 address, or a name of one, is bound exactly.
    const hostent *found = gethostbyname(host.c_str());
    if (found == nullptr || found->h_addrtype != AF_INET || found->h_length != 4 || found->h_addr_list[0] == nullptr) {
        if (found != nullptr)
            WSASetLastError(WSANO_DATA);
        return false;
    }
    in_addr address{};
    std::memcpy(&address, found->h_addr_list[0], 4);
    useIpv4Address(address);
    return true;
}

void Transport::useIpv4Address(const in_addr &address)
{
    ipv6_ = false;
    dualStack_ = false;
    trapAddress_ = sockaddr_storage{};
    auto &in = reinterpret_cast<sockaddr_in &>(trapAddress_);
    in.sin_family = AF_INET;
    in.sin_port = htons(settings_.trapPort);
    in.sin_addr = address;
}

void Transport::useIpv6Address(const in6_addr &address, std::uint32_t scope, bool dualStack)
{
    ipv6_ = true;
    dualStack_ = dualStack;
    trapAddress_ = sockaddr_storage{};
    auto &in6 = reinterpret_cast<sockaddr_in6 &>(trapAddress_);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(settings_.trapPort);
    in6.sin6_addr = address;
    in6.sin6_scope_id = scope;
}

SOCKET Transport::openSocket()
{
    const SOCKET s = socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET || !dualStack_)
        return s;
    const int only = 0;
    if (setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&only), sizeof only) == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        closesocket(s);
        WSASetLastError(error);
        return INVALID_SOCKET;
    }
    return s;
}

int Transport::addressLength() const
{
    return ipv6_ ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
}

void Transport::logUnboundSocket(const char *socketName, const sockaddr_storage &address, int error)
{
    log_.note(IDS_SOCKET_NOT_BOUND, error,
              std::string(": ") + socketName + " socket, address " + addressText(address) + ", port " +
                  std::to_string(ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port)));
}

bool Transport::failStart(UINT messageId, const std::function<void(int error)> &explain)
{
    const int error = WSAGetLastError();
    log_.write(messageId, static_cast<short>(error));
    if (explain)
        explain(error);
    abandonStart();
    return false;
}

void Transport::abandonStart()
{
    if (requestSocket_ != INVALID_SOCKET)
        closesocket(requestSocket_);
    requestSocket_ = INVALID_SOCKET;
    releaseBuffer();
    WSACleanup();
    winsockStarted_ = false;
}

void Transport::releaseBuffer()
{
    if (buffer_ != nullptr)
        GlobalFreePtr(buffer_);
    buffer_ = nullptr;
    bufferSize_ = 0;
}

void Transport::openTrapPort()
{
    trapPortWanted_ = true;
    if (!trapPortOpen_)
        tryTrapPort(false);
}

void Transport::retryTrapPort()
{
    if (trapPortWanted_ && !trapPortOpen_)
        tryTrapPort(true);
    else
        KillTimer(helper_, kTrapPortRetryTimer);
}

void Transport::tryTrapPort(bool retry)
{
    // A retry logs nothing: its failure is the one the first try logged, and the library
    // hears of any change.
    const auto logFailure = [&](UINT messageId, int error) {
        if (!retry)
            log_.write(messageId, static_cast<short>(error));
    };
    // A socket left from an attempt whose bind failed is made anew.
    if (trapSocket_ != INVALID_SOCKET)
        closesocket(trapSocket_);
    trapSocket_ = openSocket();
    if (trapSocket_ == INVALID_SOCKET)
        logFailure(IDS_SOCKET_FAILED, WSAGetLastError());
    const bool bound =
        bind(trapSocket_, reinterpret_cast<const sockaddr *>(&trapAddress_), addressLength()) != SOCKET_ERROR;
    const UINT error = bound ? 0 : static_cast<UINT>(WSAGetLastError());
    if (!bound) {
        logFailure(IDS_BIND_FAILED, static_cast<int>(error));
        if (!retry)
            logUnboundSocket("trap", trapAddress_, static_cast<int>(error));
    }
    if (WSAAsyncSelect(trapSocket_, helper_, WM_TRAP_SOCKET_EVENT, FD_READ) == SOCKET_ERROR)
        logFailure(IDS_ASYNCSELECT_FAILED, WSAGetLastError());
    // The buffer of a socket that receives: said once the port is open, at the first try or
    // at the retry that opened it.
    if (bound) {
        const int asked = kTrapReceiveBuffer;
        int given = 0;
        int length = sizeof given;
        setsockopt(trapSocket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&asked), sizeof asked);
        if (getsockopt(trapSocket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char *>(&given), &length) != SOCKET_ERROR)
            log_.note(IDS_TRAP_RECEIVE_BUFFER, given, {}, HelperLog::Repeats::kept);
    }
    // Only a bound socket receives traps: until then the port is not open, and it is tried
    // again while a receiver wants it.
    trapPortOpen_ = bound;
    if (!bound && trapSocket_ != INVALID_SOCKET) {
        closesocket(trapSocket_);
        trapSocket_ = INVALID_SOCKET;
    }
    if (!retry || error != trapPortError_)
        library_.trapPortStatus(settings_.trapPort, error);
    trapPortError_ = error;
    if (bound)
        KillTimer(helper_, kTrapPortRetryTimer);
    else
        SetTimer(helper_, kTrapPortRetryTimer, kTrapPortRetryMs, nullptr);
}

void Transport::closeTrapPort()
{
    if (trapSocket_ != INVALID_SOCKET) {
        closesocket(trapSocket_);
        trapSocket_ = INVALID_SOCKET;
    }
    trapPortOpen_ = false;
    trapPortWanted_ = false;
    trapPortError_ = 0;
    KillTimer(helper_, kTrapPortRetryTimer);
}

void Transport::takeSendRequest(KvSendRequest *request)
{
    if (request == nullptr)
        return;
    const smiOCTETS *datagram = request->message != nullptr ? request->message->datagram : nullptr;
    bool queued = false;
    if (datagram != nullptr) {
        // A longer datagram would lose its tail in the 16-bit length: refused whole instead.
        if (datagram->len > kLargestDatagram)
            log_.write(IDS_SENDTO_FAILED, WSAEMSGSIZE);
        else
            queued = queue_.append(datagram->ptr, static_cast<WORD>(datagram->len), request->address, request->port,
                                   request->fromTrapPort != 0);
    }
    library_.sendComplete(request);
    if (queued)
        queue_.sendWhenWritable();
}

void Transport::trapSocketEvent(LPARAM event)
{
    if (WSAGETSELECTEVENT(event) != FD_READ)
        return;
    if (const WORD error = WSAGETSELECTERROR(event); error != 0)
        log_.write(IDS_TRAP_READ_ERROR, static_cast<short>(error));
    drainTrapSocket();
}

void Transport::requestSocketEvent(LPARAM event)
{
    const WORD error = WSAGETSELECTERROR(event);
    switch (WSAGETSELECTEVENT(event)) {
    case FD_READ:
        if (error != 0)
            log_.write(IDS_REQUEST_READ_ERROR, static_cast<short>(error));
        // One reply a notification: WinSock posts the next at once while more wait, and a
        // reply's turn is not spent asking for one that is not there.
        readDatagram(false);
        break;
    case FD_WRITE:
        if (error != 0)
            log_.write(IDS_REQUEST_WRITE_ERROR, static_cast<short>(error));
        queue_.socketWritable();
        break;
    default:
        break;
    }
}

void Transport::drainTrapSocket()
{
    // The notification's own datagram, whose failure is always logged; then whatever else is
    // waiting. The port may close (or the helper shut down) while the library is called.
    if (readDatagram(true) == SOCKET_ERROR && WSAGetLastError() != WSAEMSGSIZE)
        return;
    for (int read = 1; read < kDrainLimit; ++read) {
        if (buffer_ == nullptr || !trapPortOpen_)
            return;
        if (readDatagram(true, true) == SOCKET_ERROR && WSAGetLastError() != WSAEMSGSIZE)
            return;
    }
}

int Transport::readDatagram(bool fromTrapSocket, bool quietWhenNone)
{
    sockaddr_storage from{};
    int fromLength = sizeof from;
    const int count = recvfrom(fromTrapSocket ? trapSocket_ : requestSocket_, static_cast<char *>(buffer_),
                               bufferSize_, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    char sender[KVWSNMP_ADDRESS_TEXT_SIZE];
    std::snprintf(sender, sizeof sender, "%s", addressText(from).c_str());
    const UINT port = ntohs(reinterpret_cast<const sockaddr_in &>(from).sin_port);
    if (count == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (!(quietWhenNone && error == WSAEWOULDBLOCK))
            log_.write(IDS_RECVFROM_FAILED, static_cast<short>(error));
        // A reply longer than the buffer: the buffer holds its start, which tells the library
        // whose request it answers.
        if (error == WSAEMSGSIZE && !fromTrapSocket)
            library_.responseTooBig(buffer_, bufferSize_, sender, port);
        WSASetLastError(error);
        return SOCKET_ERROR;
    }
    if (!fromTrapSocket)
        library_.responseReceived(buffer_, static_cast<smiUINT32>(count), sender, port);
    else if (trapPortOpen_)
        library_.trapReceived(buffer_, static_cast<smiUINT32>(count), sender, port);
    return count;
}

void Transport::shutDown()
{
    closeTrapPort();
    if (requestSocket_ != INVALID_SOCKET) {
        closesocket(requestSocket_);
        requestSocket_ = INVALID_SOCKET;
    }
    if (winsockStarted_) {
        WSACleanup();
        winsockStarted_ = false;
    }
    releaseBuffer();
    queue_.clear();
}

} // namespace kv::wsock
