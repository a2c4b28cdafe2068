// The helper's socket transport: the request socket (every outgoing datagram and its replies),
// the trap socket (opened on the library's request), the receive buffer through which every
// incoming datagram reaches the library, and the send queue. Every failure is logged.
#pragma once

#include "platform/winsock/winsock.h"
#include "transport/helper_library.h"
#include "transport/helper_log.h"
#include "transport/send_queue.h"

#include <string>

namespace kv::wsock {

// Section "Transport" of KV_WSNMP.INI. An empty host address means the first address that the
// host's name resolves to.
struct TransportSettings {
    std::string hostAddress;
    WORD trapPort = 162;
};
TransportSettings readTransportSettings();

// WinSock's maximum datagram size, or 8192 when it reports 0 or more than 8192.
WORD receiveBufferSize(unsigned maxUdpDatagram);

class Transport {
public:
    Transport(const HelperLog &log, HelperLibrary &library, TransportSettings settings);
    ~Transport();
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    // Starts WinSock, allocates the receive buffer, binds the request socket to the host
    // address, asks for its notifications and registers the helper window with the library.
    // On failure everything is released again and the reason is in the log.
    bool start(HWND helper);

    // Opens the trap socket unless the trap port is already open. Each step is attempted
    // even when an earlier one failed; the port counts as open whatever the outcome.
    void openTrapPort();
    void closeTrapPort();

    // The send-request message: copies the datagram into the queue, hands the record back
    // to the library, then sends or leaves the datagram pending.
    void takeSendRequest(KvSendRequest *request);

    // The WinSock notifications (lParam as WSAAsyncSelect posts it).
    void trapSocketEvent(LPARAM event);
    void requestSocketEvent(LPARAM event);

    // Reads one datagram and hands it to the library; the byte count, or SOCKET_ERROR.
    int readDatagram(bool fromTrapSocket);

    // Closes both sockets, releases WinSock, the receive buffer and every queued entry.
    void shutDown();

    HelperLibrary &library() { return library_; }
    const SendQueue &queue() const { return queue_; }
    bool trapPortOpen() const { return trapPortOpen_; }
    SOCKET requestSocket() const { return requestSocket_; }
    SOCKET trapSocket() const { return trapSocket_; }
    WORD bufferSize() const { return bufferSize_; }

private:
    // Logs the message with WinSock's last error and undoes the start so far.
    bool failStart(UINT messageId);
    void abandonStart();
    void releaseBuffer();

    const HelperLog &log_;
    HelperLibrary &library_;
    TransportSettings settings_;
    HWND helper_ = 0;
    bool winsockStarted_ = false;
    void *buffer_ = nullptr;
    WORD bufferSize_ = 0;
    SOCKET requestSocket_ = INVALID_SOCKET;
    SOCKET trapSocket_ = INVALID_SOCKET;
    sockaddr_in requestAddress_{};
    sockaddr_in trapAddress_{};
    bool trapPortOpen_ = false;
    SendQueue queue_;
};

} // namespace kv::wsock
