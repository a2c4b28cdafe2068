// The helper's first-in-first-out queue of outgoing datagrams, with its writable and pending
// flags. At most one datagram leaves per call; when more wait, the next one is sent on a later
// turn of the message loop, so a long queue never blocks the helper.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsock/winsock.h"
#include "transport/helper_log.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace kv::wsock {

struct QueuedDatagram {
    std::vector<std::uint8_t> data; // the helper's own copy of the datagram
    char address[KVWSNMP_ADDRESS_TEXT_SIZE]; // destination, dotted IPv4 or IPv6 text, NUL-terminated
    WORD port;                      // destination UDP port, host byte order
    bool fromTrapSocket;            // the answer to an inform leaves from the trap socket
};

class SendQueue {
public:
    // Sends one datagram: the byte count, or SOCKET_ERROR with WSAGetLastError() set.
    using Sender = std::function<int(const std::uint8_t *data, int length, const sockaddr *to, int toLength,
                                     bool fromTrapSocket)>;
    // Asks for another turn of the message loop on which the next entry is sent.
    using NextTurn = std::function<void()>;

    SendQueue(HelperLog &log, Sender sender, NextTurn nextTurn);

    // Copies the datagram and its destination to the tail (at most KVWSNMP_ADDRESS_TEXT_SIZE - 1
    // address characters are taken). False when the copy cannot be made: the datagram is then
    // dropped.
    bool append(const void *bytes, WORD length, const char *address, WORD port, bool fromTrapSocket = false);

    // After an append: sends the head now when the socket is writable, else leaves it pending.
    void sendWhenWritable();
    // FD_WRITE: the socket can take data again; sends the head when entries are pending.
    void socketWritable();

    // Sends the head entry and removes it, unless the send would block (the entry then stays
    // for the next FD_WRITE). Returns the byte count sent, or SOCKET_ERROR.
    int sendHead();

    void clear();

    // Whether the sockets are IPv6 ones (dual-stack or IPv6 only): an IPv4 destination then
    // goes to its IPv4-mapped address, and an IPv6 one can be reached at all.
    void setIpv6Sockets(bool ipv6) { ipv6Sockets_ = ipv6; }
    std::size_t size() const { return entries_.size(); }
    bool writable() const { return writable_; }
    bool pending() const { return pending_; }

private:
    // The head's socket address for the sockets' family; false when its text is no address,
    // a length of 0 when it is an IPv6 address the IPv4 sockets cannot reach.
    bool destination(const QueuedDatagram &head, sockaddr_storage &to, int &toLength) const;
    // Removes the head (if any) and schedules the next entry, or clears the pending flag.
    void dropHead();

    HelperLog &log_;
    Sender sender_;
    NextTurn nextTurn_;
    std::deque<QueuedDatagram> entries_;
    bool writable_ = true;
    bool pending_ = false;
    bool ipv6Sockets_ = false;
};

} // namespace kv::wsock
