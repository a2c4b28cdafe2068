// The kit's own SNMP engine, authoritative for the SNMPv3 informs sent to the trap port, as a
// notification receiver must be (RFC 3414): an engine ID of its own (RFC 3411 form: an
// enterprise number with its high bit set, format 5, eight random bytes), made once, and
// snmpEngineBoots counted up at every start of the helper, both kept in KV_ENGINE.INI
// ([Engine] ID= and Boots=, owner-only, replaced atomically); snmpEngineTime is the seconds
// since that start. Only the hub (in the helper) runs it.
//
// What comes to the trap port asking for an answer (reportable: an inform, or a discovery
// request) is answered here: an engine ID other than this one's with a Report of
// usmStatsUnknownEngineIDs naming the engine, its boots and time (without authentication, as
// discovery needs); an authenticated inform whose boots or time are off with an authenticated
// Report of usmStatsNotInTimeWindows; an inform that opens with a Response under the same user
// and level. A retransmitted inform (the same context engine, user and request id within the
// time window; each retransmission has a new msgID) is answered again but handed on only once.
// Only informs handed on reach the programs, so a program takes an inform as checked here.
// Nothing is kept of a message before it has been authenticated; what is kept is bounded.
#pragma once

#include "platform/winsnmp/lru_cache.h"
#include "platform/winsnmp/v3_exchange.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace kv::winsnmp {

class V3Engine {
public:
    using Clock = std::chrono::steady_clock;
    using Octets = std::vector<std::uint8_t>;
    static constexpr std::int32_t kTimeWindow = 150;
    static constexpr std::size_t kMaxRememberedInforms = 4096;

    // Reads KV_ENGINE.INI (making the engine ID when it has none), counts the boots up and writes
    // it back; false when it cannot be written (the engine then runs with what it has).
    bool start(Clock::time_point now = Clock::now());
    bool started() const { return !id_.empty(); }
    const Octets &id() const { return id_; }
    std::int32_t boots() const { return boots_; }
    std::int32_t time(Clock::time_point now = Clock::now()) const;

    struct Outcome {
        Octets answer;       // to send back to the source (empty: none)
        bool handOn = true;  // to the programs, as a trap is
        V3DropCause cause = V3DropCause::None;
        Octets userName;     // of a dropped message, as it came
        Octets engineId;
    };
    // What to do with an SNMPv3 message that came to the trap port.
    Outcome receive(const std::uint8_t *data, std::size_t size, Clock::time_point now = Clock::now());

private:
    Octets report(const snmp::v3::Message &message, std::int32_t requestId, std::uint32_t counterArm,
                  std::uint32_t count, const snmp::usm::LocalizedUser *user, Clock::time_point now) const;
    // Whether the inform was handed on before (remembering it now if not).
    bool seenBefore(const snmp::v3::ScopedPdu &scoped, const Octets &userName, Clock::time_point now);

    Octets id_;
    std::int32_t boots_ = 0;
    Clock::time_point started_{};
    std::uint32_t unknownEngineIds_ = 0;
    std::uint32_t notInTimeWindows_ = 0;
    using InformKey = std::tuple<Octets, Octets, std::int32_t>; // context engine, user, request id
    LruCache<InformKey, Clock::time_point> informs_{kMaxRememberedInforms};
};

} // namespace kv::winsnmp
