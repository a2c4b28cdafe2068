// The helper's socket transport: the request socket (every outgoing datagram and its replies),
// the trap socket (opened on the library's request), the receive buffer through which every
// incoming datagram reaches the library, and the send queue. Every failure is logged.
#pragma once

#include "database/transport_section.h"
#include "platform/winsock/winsock.h"
#include "transport/helper_library.h"
#include "transport/helper_log.h"
#include "transport/hub_report_log.h"
#include "transport/send_queue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kv::wsock {

// Section "Transport" of KV_WSNMP.INI. An empty host address (or a wildcard, 0.0.0.0 or ::)
// means every address of the machine, of both families where the system has IPv6: one
// dual-stack socket on :: each; else the IPv4 wildcard. An IPv4 address or host name binds that
// IPv4 address, an IPv6 address (bare or in brackets) that address only. MaxLogSize bounds
// KV_WSOCK.LOG, in bytes.
struct TransportSettings {
    std::string hostAddress;
    WORD trapPort = kv::database::kStandardTrapPort;
    std::uint64_t maxLogSize = HelperLog::kDefaultSizeLimit;
};
// The section as every program reads it: each value that cannot be used is logged with the
// file's path and its default stands in for it. A database that cannot be read at all (a
// directory, no permission, a read error) gives nullopt, logged and said on standard error: the
// helper then opens no socket.
std::optional<TransportSettings> readTransportSettings(HelperLog &log);

// WinSock's maximum datagram size, or 8192 when it reports 0 or more than 8192.
WORD receiveBufferSize(unsigned maxUdpDatagram);

class Transport {
public:
    Transport(HelperLog &log, HelperLibrary &library, TransportSettings settings);
    ~Transport();
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    // Starts WinSock, allocates the receive buffer, binds the request socket to the host
    // address (every address when none is set), asks for its notifications and registers the helper window with the library.
    // On failure everything is released again and the reason is in the log.
    bool start(HWND helper);

    // The library's open-trap-port message: opens the trap socket unless the trap port is open
    // already. Each step is attempted even when an earlier one failed; only a bound socket
    // counts as open. A port that cannot be bound is tried again every kTrapPortRetryMs until
    // the close-trap-port message; the library hears what came of every first try and of
    // every retry that changes it.
    void openTrapPort();
    void retryTrapPort(); // the retry timer's turn
    void closeTrapPort();
    static constexpr UINT kTrapPortRetryTimer = 3; // the helper window's timer for the retries
    static constexpr UINT kTrapPortRetryMs = 2000;

    // The send-request message: copies the datagram into the queue, hands the record back
    // to the library, then sends or leaves the datagram pending.
    void takeSendRequest(KvSendRequest *request);

    // The WinSock notifications (lParam as WSAAsyncSelect posts it).
    void trapSocketEvent(LPARAM event);
    void requestSocketEvent(LPARAM event);

    // Reads one datagram and hands it to the library; the byte count, or SOCKET_ERROR (a
    // failure is logged unless `quietWhenNone` and nothing was waiting).
    int readDatagram(bool fromTrapSocket, bool quietWhenNone = false);
    // Reads every trap waiting, up to kDrainLimit: a storm is taken in one turn of the message
    // loop rather than one datagram per turn.
    void drainTrapSocket();

    static constexpr int kDrainLimit = 256;
    // What the trap socket asks for, so that a burst of traps waits in the system rather than
    // being lost while the helper is busy.
    static constexpr int kTrapReceiveBuffer = 8 * 1024 * 1024;

    // Closes both sockets, releases WinSock, the receive buffer and every queued entry.
    void shutDown();

    // The hub's report message: what it dropped or cut off goes into the log.
    void takeHubReport() { hubReportLog_.take(library_.takeHubReport()); }
    HubReportLog &hubReportLog() { return hubReportLog_; }

    HelperLibrary &library() { return library_; }
    HelperLog &log() { return log_; }
    const SendQueue &queue() const { return queue_; }
    bool trapPortOpen() const { return trapPortOpen_; }
    SOCKET requestSocket() const { return requestSocket_; }
    SOCKET trapSocket() const { return trapSocket_; }
    WORD bufferSize() const { return bufferSize_; }

private:
    // Logs the message with WinSock's last error, then what `explain` adds (the setting or
    // socket it concerns), and undoes the start so far.
    bool failStart(UINT messageId, const std::function<void(int error)> &explain = {});
    // The line beside a bind failure that names the socket ("trap", "request"), its address
    // and port, with the WinSock error.
    void logUnboundSocket(const char *socketName, const sockaddr_storage &address, int error);
    // The address both sockets take, from the host address: false (with WinSock's last error
    // set) when it names none.
    bool chooseSocketAddress();
    // The trap socket's address (the request socket's, but for its port): an IPv4 one, or an
    // IPv6 one whose socket takes IPv4 peers too when dualStack.
    void useIpv4Address(const in_addr &address);
    void useIpv6Address(const in6_addr &address, std::uint32_t scope, bool dualStack);
    // A socket of the chosen family; a dual-stack one takes IPv4 peers too.
    SOCKET openSocket();
    int addressLength() const;
    void abandonStart();
    void releaseBuffer();
    void tryTrapPort(bool retry);

    HelperLog &log_;
    HelperLibrary &library_;
    TransportSettings settings_;
    HWND helper_ = 0;
    bool winsockStarted_ = false;
    void *buffer_ = nullptr;
    WORD bufferSize_ = 0;
    SOCKET requestSocket_ = INVALID_SOCKET;
    SOCKET trapSocket_ = INVALID_SOCKET;
    // Both sockets' family and address: IPv6 (with or without IPv4 peers) or IPv4.
    bool ipv6_ = false;
    bool dualStack_ = false;
    sockaddr_storage requestAddress_{};
    sockaddr_storage trapAddress_{};
    bool trapPortOpen_ = false;
    bool trapPortWanted_ = false; // from the open-trap-port message to the close-trap-port one
    UINT trapPortError_ = 0;      // of the latest try
    SendQueue queue_;
    HubReportLog hubReportLog_;
};

} // namespace kv::wsock
