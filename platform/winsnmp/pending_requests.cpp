/*
 * Holds sent requests by wire id until a reply, the end of their stay or the end of their session
 * takes them out. add makes room, stores the entry and lets schedule set when it is next due; one
 * timer, armed for the earliest such moment, leads to onTimer, which retransmits or gives up. take
 * removes the entry a reply matches, while find and resend leave it in place for an exchange that
 * goes on. Sending can empty the table when the helper is lost, so entries are looked up again
 * after each send.
 */
#include "platform/winsnmp/pending_requests.h"

#include "platform/winsnmp/hub_client.h"
#include "platform/winsnmp/library.h"

#include <algorithm>
#include <vector>

namespace kv::winsnmp {

PendingRequests &PendingRequests::instance()
{
    static PendingRequests requests;
    return requests;
}

// Sets the next due moment from the present one. With an interval of 1000 ms and 2 retries, a
// request added at 0 is due at 1000 and 2000; the second retransmission leaves no retries, so the
// entry becomes expiring and is dropped at 62000.
void PendingRequests::schedule(Entry &entry)
{
    const auto now = Clock::now();
    const auto next = now + std::chrono::milliseconds(std::max(entry.request.intervalMs, 10));
    entry.expiring = entry.request.retriesLeft == 0 || Library::instance().retransmitMode != SNMPAPI_ON ||
                     next > entry.retransmitUntil;
    entry.due = entry.expiring ? now + std::chrono::milliseconds(kKeepMs) : next;
}

void PendingRequests::erase(std::unordered_map<std::int32_t, Entry>::iterator entry)
{
    // The id is read from the entry, so it must go back to the hub before the entry is erased.
    HubClient::instance().releaseWireId(entry->first);
    entries_.erase(entry);
}

// Runs before the new entry is stored: with 64 requests toward the agent it gives up one, so that
// the new one makes 64 again. Age is judged by sequence, which a retransmission does not change.
void PendingRequests::makeRoom(const Request &request)
{
    const auto sameAgent = [&request](const Entry &entry) {
        return entry.request.session == request.session && entry.request.port == request.port &&
               entry.request.address == request.address;
    };
    while (true) {
        std::size_t count = 0;
        auto oldest = entries_.end();
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (!sameAgent(entry->second))
                continue;
            ++count;
            if (oldest == entries_.end() || entry->second.sequence < oldest->second.sequence)
                oldest = entry;
        }
        if (count < kMaxPerAgent)
            return;
        erase(oldest);
    }
}

void PendingRequests::armTimer()
{
    if (entries_.empty()) {
        if (timer_)
            timer_->stop();
        return;
    }
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        // The timer is its own context object, so the connection ends with it.
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { onTimer(); });
    }
    auto earliest = Clock::time_point::max();
    for (const auto &[id, entry] : entries_)
        earliest = std::min(earliest, entry.due);
    // The cast drops fractions of a millisecond, so the timer can fire just before an entry is
    // due. The clamp turns an overdue entry into 0 and caps a long wait at kKeepMs. An early
    // firing does no harm, as onTimer then finds nothing due and arms the timer again.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
    timer_->start(static_cast<int>(std::clamp<long long>(wait, 0, kKeepMs)));
}

void PendingRequests::add(std::int32_t wireId, Request request)
{
    // Must come before the request is moved into the table, since it reads the session, address
    // and port from it.
    makeRoom(request);
    Entry &entry = entries_[wireId];
    entry.request = std::move(request);
    entry.sequence = ++sequence_;
    // The product is taken in 64 bits, so a long interval with many retries does not overflow an
    // int.
    entry.retransmitUntil = Clock::now() + std::chrono::milliseconds(static_cast<long long>(entry.request.intervalMs) *
                                                                      (entry.request.retriesLeft + 1LL));
    schedule(entry);
    usage_.set(entries_.size());
    // A timer that fires no later than the new entry is due stays as it is: onTimer acts only on
    // what is due and sets it again for the earliest entry left.
    if (!timer_ || !timer_->isActive())
        armTimer();
    else if (timer_->remainingTime() > std::chrono::duration_cast<std::chrono::milliseconds>(entry.due - Clock::now()).count())
        armTimer();
}

void PendingRequests::onTimer()
{
    const auto now = Clock::now();
    // The ids are gathered first because both erasing and sending can change the map, which would
    // break a loop running over it.
    std::vector<std::int32_t> due;
    for (const auto &[id, entry] : entries_)
        if (entry.due <= now)
            due.push_back(id);
    for (const std::int32_t id : due) {
        auto found = entries_.find(id);
        if (found == entries_.end())
            continue; // given up while an earlier one was retransmitted (helper lost)
        if (found->second.expiring) {
            erase(found);
            continue;
        }
        if (now > found->second.retransmitUntil) {
            // Held up past the last moment a retransmission may go: it stays for its reply only.
            found->second.request.retriesLeft = 0;
            schedule(found->second);
            continue;
        }
        // A retransmission that cannot reach a helper counts all the same, as a datagram
        // lost on the way would.
        const Request copy = found->second.request;
        // Works from a copy, since the entry itself may vanish during the call.
        HubClient::instance().sendDatagram(copy.address, copy.port, copy.datagram);
        found = entries_.find(id);
        if (found == entries_.end())
            continue;
        // An entry with no retries left was marked expiring by schedule and handled above, so this
        // unsigned count does not drop below 0.
        --found->second.request.retriesLeft;
        schedule(found->second);
    }
    usage_.set(entries_.size());
    armTimer();
}

// The pointer leads into the table and is good only until the entry leaves it, which any send may
// cause.
PendingRequests::Request *PendingRequests::find(std::int32_t wireId, const std::string &sender, std::uint16_t port,
                                                snmp::Version version)
{
    auto found = entries_.find(wireId);
    if (found == entries_.end() || found->second.request.address != sender || found->second.request.port != port ||
        found->second.request.version != version)
        return nullptr;
    return &found->second.request;
}

void PendingRequests::resend(std::int32_t wireId, std::vector<std::uint8_t> datagram)
{
    auto found = entries_.find(wireId);
    if (found == entries_.end())
        return;
    // Neither the retry count nor retransmitUntil is renewed: this send costs no retry, and the
    // time limit still runs from add.
    found->second.request.datagram = std::move(datagram);
    const Request copy = found->second.request;
    HubClient::instance().sendDatagram(copy.address, copy.port, copy.datagram);
    found = entries_.find(wireId);
    if (found == entries_.end())
        return; // the helper was lost on the way and every request with it
    schedule(found->second);
    armTimer();
}

std::optional<PendingRequests::Request> PendingRequests::take(std::int32_t wireId, const std::string &sender,
                                                             std::uint16_t port, snmp::Version version)
{
    auto found = entries_.find(wireId);
    if (found == entries_.end())
        return std::nullopt;
    const Request &pending = found->second.request;
    // A mismatch leaves the entry in place, so a stray datagram with the right id does not stop
    // the real reply from being matched.
    if (pending.address != sender || pending.port != port || pending.version != version)
        return std::nullopt;
    Request request = std::move(found->second.request);
    erase(found);
    // The timer is left running; if it was set for this entry, onTimer finds nothing due and arms
    // it for the next.
    usage_.set(entries_.size());
    return request;
}

void PendingRequests::dropSession(HSNMP_SESSION session)
{
    std::erase_if(entries_, [session](const auto &entry) {
        if (entry.second.request.session != session)
            return false;
        // The id is released here and not through erase, because std::erase_if removes the entry
        // itself.
        HubClient::instance().releaseWireId(entry.first);
        return true;
    });
    usage_.set(entries_.size());
    armTimer();
}

void PendingRequests::clear()
{
    entries_.clear();
    usage_.set(0);
    // With the table empty this stops the timer.
    armTimer();
}

} // namespace kv::winsnmp
