#include "transport/send_queue.h"

#include "platform/winsnmp/entity_address.h"
#include "transport/resources.h"

#include <cstring>
#include <new>
#include <utility>

namespace kv::wsock {

SendQueue::SendQueue(HelperLog &log, Sender sender, NextTurn nextTurn)
    : log_(log), sender_(std::move(sender)), nextTurn_(std::move(nextTurn))
{
}

bool SendQueue::append(const void *bytes, WORD length, const char *address, WORD port, bool fromTrapSocket)
{
    // Null with length 0 passes and queues an empty entry, which sendHead() later logs and drops.
    if (bytes == nullptr && length > 0)
        return false;
    try {
        QueuedDatagram entry{};
        const auto *first = static_cast<const std::uint8_t *>(bytes);
        entry.data.assign(first, first + length);
        if (address != nullptr)
            std::strncpy(entry.address, address, sizeof entry.address - 1);
        entry.address[sizeof entry.address - 1] = '\0';
        entry.port = port;
        entry.fromTrapSocket = fromTrapSocket;
        entries_.push_back(std::move(entry));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void SendQueue::sendWhenWritable()
{
    if (writable_)
        sendHead();
    else
        pending_ = true;
}

// Also reached by the message that `nextTurn_` posts. A surplus one finds `pending_` false and
// sends nothing.
void SendQueue::socketWritable()
{
    writable_ = true;
    if (pending_)
        sendHead();
}

bool SendQueue::destination(const QueuedDatagram &head, sockaddr_storage &to, int &toLength) const
{
    toLength = 0;
    in6_addr ipv6{};
    std::uint32_t scope = 0;
    if (std::strchr(head.address, ':') != nullptr) {
        const auto bytes = kv::winsnmp::ipBytes(head.address);
        if (!bytes || bytes->family != 6)
            return false;
        std::memcpy(ipv6.s6_addr, bytes->bytes.data(), 16);
        scope = bytes->scope;
    } else {
        // The limited broadcast address converts to the same value as a failure, so it is
        // refused along with every text that is no address.
        const std::uint32_t address = inet_addr(head.address);
        if (address == INADDR_NONE)
            return false;
        if (!ipv6Sockets_) {
            sockaddr_in in{};
            in.sin_family = AF_INET;
            in.sin_port = htons(head.port);
            in.sin_addr.s_addr = address;
            std::memcpy(&to, &in, sizeof in);
            toLength = sizeof in;
            return true;
        }
        ipv6.s6_addr[10] = 0xFF; // ::ffff:a.b.c.d
        ipv6.s6_addr[11] = 0xFF;
        std::memcpy(ipv6.s6_addr + 12, &address, 4);
    }
    if (!ipv6Sockets_)
        return true;
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(head.port);
    in6.sin6_addr = ipv6;
    in6.sin6_scope_id = scope;
    std::memcpy(&to, &in6, sizeof in6);
    toLength = sizeof in6;
    return true;
}

int SendQueue::sendHead()
{
    if (entries_.empty()) {
        log_.write(IDS_EMPTY_QUEUE, 0);
        dropHead();
        return SOCKET_ERROR;
    }
    const QueuedDatagram &head = entries_.front();
    if (head.data.empty()) {
        log_.write(IDS_ZERO_SIZE_ENTRY, 0);
        dropHead();
        return SOCKET_ERROR;
    }
    sockaddr_storage to{};
    int toLength = 0;
    if (!destination(head, to, toLength)) {
        log_.write(IDS_INADDR_NONE, WSAEDESTADDRREQ);
        dropHead();
        return SOCKET_ERROR;
    }
    if (toLength == 0) {
        // An IPv6 destination while the sockets are IPv4 only (the system has no IPv6).
        log_.write(IDS_SENDTO_FAILED, WSAEAFNOSUPPORT);
        dropHead();
        return SOCKET_ERROR;
    }
    const int sent = sender_(head.data.data(), static_cast<int>(head.data.size()),
                             reinterpret_cast<const sockaddr *>(&to), toLength, head.fromTrapSocket);
    if (sent == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        log_.write(IDS_SENDTO_FAILED, static_cast<short>(error));
        if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
            writable_ = false;
            pending_ = true;
            return SOCKET_ERROR;
        }
    }
    dropHead();
    return sent;
}

void SendQueue::dropHead()
{
    if (!entries_.empty())
        entries_.pop_front();
    if (entries_.empty()) {
        pending_ = false;
    } else {
        pending_ = true;
        nextTurn_();
    }
}

void SendQueue::clear()
{
    entries_.clear();
    pending_ = false;
}

} // namespace kv::wsock
