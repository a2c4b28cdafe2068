// Requests sent and not yet answered. Each carries a request id on the wire that the hub drew
// for this copy (the hub routes replies by it, and no one who did not see the request can guess
// it), and keeps the application's id to give back on receipt.
// A request is retransmitted at its entity's time-out interval as many times as the entity's
// retry count allows (when the retransmit mode is on), never later than time-out x (retries + 1)
// after its first send (a loop that was held up does not push them later), and stays
// deliverable for kKeepMs after its last send. One session keeps at most kMaxPerAgent requests
// toward one agent: past that the oldest is given up. The first reply in the request's version from the address and port the request
// went to takes it out of the table; anything else with its id (a duplicate, a reply from
// elsewhere or in another version) finds nothing. An id that leaves the table goes back to the
// hub; one that leaves with its connection (clear) goes with it.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/ber.h"
#include "platform/winsnmp/handle_table.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/v3_exchange.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kv::winsnmp {

class PendingRequests {
public:
    static constexpr int kKeepMs = 60000;
    static constexpr std::size_t kMaxPerAgent = 64;

    struct Request {
        HSNMP_SESSION session = 0;
        std::int32_t applicationId = 0;
        Entity target; // the destination entity, as the reply's source
        std::string address;
        std::uint16_t port = 0;
        snmp::Version version = snmp::Version::V1;
        std::vector<std::uint8_t> datagram;
        smiUINT32 retriesLeft = 0;
        int intervalMs = 0;
        std::optional<V3Request> v3; // a request to an SNMPv3 agent; its msgID is the wire id
    };

    static PendingRequests &instance();

    void add(std::int32_t wireId, Request request);
    // The request answered by a reply with this id, in this version, from this address and
    // port, taken out of the table.
    std::optional<Request> take(std::int32_t wireId, const std::string &sender, std::uint16_t port,
                                snmp::Version version);
    // The same left in the table, for a reply that must be checked before it may take it.
    Request *find(std::int32_t wireId, const std::string &sender, std::uint16_t port, snmp::Version version);
    // Sends the datagram in the request's place at once (discovery done, clock resynchronised)
    // and retransmits it from now on as the first one was.
    void resend(std::int32_t wireId, std::vector<std::uint8_t> datagram);
    void dropSession(HSNMP_SESSION session);
    void clear();

    std::size_t count() const { return entries_.size(); }
    const UsageCounter &usage() const { return usage_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        Request request;
        std::uint64_t sequence = 0;           // the order of first sends
        Clock::time_point retransmitUntil{};  // no retransmission after this
        Clock::time_point due;                // next retransmission, or the end of its stay
        bool expiring = false;                // no retransmission left
    };
    void schedule(Entry &entry);
    // Gives up the session's oldest requests toward the agent until there is room for one more.
    void makeRoom(const Request &request);
    void erase(std::unordered_map<std::int32_t, Entry>::iterator entry);
    void armTimer();
    void onTimer();

    std::unordered_map<std::int32_t, Entry> entries_;
    std::uint64_t sequence_ = 0;
    UsageCounter usage_;
    std::unique_ptr<QTimer> timer_; // one timer for the earliest due entry
};

} // namespace kv::winsnmp
