#include "platform/winsnmp/v3_engine.h"

#include "platform/kernel/kernel.h"
#include "platform/windows.h"
#include "platform/winsnmp/v3_message.h"

#include <sys/random.h>

#include <algorithm>
#include <string>

namespace kv::winsnmp {

namespace {

namespace v3 = snmp::v3;
namespace usm = snmp::usm;

constexpr char kSection[] = "Engine";
constexpr char kIdKey[] = "ID";
constexpr char kBootsKey[] = "Boots";
constexpr std::int32_t kMaxBoots = 2147483647;
// The kit's enterprise number, with the high bit set that marks an RFC 3411 engine ID, then
// format 5 (octets of the engine's own choosing).
constexpr std::uint8_t kIdHead[] = {0x80, 0x00, 0x03, 0xE7, 0x05};
constexpr std::size_t kRandomPart = 8;
// usmStats arms (1.3.6.1.6.3.15.1.1.<arm>.0).
constexpr std::uint32_t kNotInTimeWindows = 2;
constexpr std::uint32_t kUnknownEngineIds = 4;

V3Engine::Octets madeEngineId()
{
    V3Engine::Octets id(std::begin(kIdHead), std::end(kIdHead));
    std::uint8_t random[kRandomPart] = {};
    while (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    }
    id.insert(id.end(), std::begin(random), std::end(random));
    return id;
}

std::string profileText(const char *key)
{
    char value[128] = {};
    GetPrivateProfileString(kSection, key, "", value, sizeof value, kernel::kEngineStateFile);
    return value;
}

} // namespace

bool V3Engine::start(Clock::time_point now)
{
    const auto id = database::parseEngineId(profileText(kIdKey));
    id_ = id ? *id : madeEngineId();
    // A count that is no number starts again; the last one there is stays (RFC 3414 2.2.2).
    long long boots = 0;
    try {
        boots = std::stoll(profileText(kBootsKey));
    } catch (...) {
        boots = 0;
    }
    boots_ = static_cast<std::int32_t>(std::clamp<long long>(boots + 1, 1, kMaxBoots));
    started_ = now;
    // Each write replaces the file whole. The boots go first: a start cut short between the two
    // leaves boots without an ID, and the next start is a new engine, never an old one whose
    // boots went back.
    const std::string bootsText = std::to_string(boots_);
    const bool bootsWritten = WritePrivateProfileString(kSection, kBootsKey, bootsText.c_str(), kernel::kEngineStateFile);
    return bootsWritten && (id || WritePrivateProfileString(kSection, kIdKey, database::engineIdText(id_).c_str(),
                                                            kernel::kEngineStateFile));
}

std::int32_t V3Engine::time(Clock::time_point now) const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - started_).count();
    return static_cast<std::int32_t>(std::clamp<long long>(seconds, 0, kMaxBoots));
}

V3Engine::Octets V3Engine::report(const v3::Message &message, std::int32_t requestId, std::uint32_t counterArm,
                                  std::uint32_t count, const usm::LocalizedUser *user, Clock::time_point now) const
{
    v3::Message answer;
    answer.msgId = message.msgId;
    answer.maxSize = v3::kMaxMessageSize;
    answer.flags = 0; // a Report asks for no answer
    answer.security.engineId = id_;
    answer.security.boots = boots_;
    answer.security.time = time(now);
    answer.security.userName = message.security.userName;
    v3::ScopedPdu scoped;
    scoped.contextEngineId = id_;
    scoped.pdu.type = snmp::pdu_type::Report;
    scoped.pdu.requestId = requestId;
    snmp::VarBind counter{{1, 3, 6, 1, 6, 3, 15, 1, 1, counterArm, 0}, {}};
    counter.value.syntax = snmp::syntax::Counter32;
    counter.value.unsignedValue = count;
    scoped.pdu.bindings.push_back(std::move(counter));
    if (!user) {
        answer.scoped = std::move(scoped);
        return v3::encode(answer);
    }
    return protectV3(answer, scoped, *user);
}

bool V3Engine::seenBefore(const v3::ScopedPdu &scoped, const Octets &userName, Clock::time_point now)
{
    const InformKey key{scoped.contextEngineId, userName, scoped.pdu.requestId};
    if (const auto *handedOn = informs_.find(key); handedOn && now - *handedOn < std::chrono::seconds(kTimeWindow))
        return true;
    informs_.put(key, now);
    return false;
}

V3Engine::Outcome V3Engine::receive(const std::uint8_t *data, std::size_t size, Clock::time_point now)
{
    Outcome outcome;
    const v3::Decoded decoded = v3::decode(data, size);
    // What asks for no answer is a trap: the programs open it under the sender's engine.
    if (!decoded.message || !(decoded.message->flags & v3::kFlagReportable) || !started())
        return outcome;
    const v3::Message &message = *decoded.message;
    outcome.handOn = false;

    if (message.security.engineId != id_) {
        // Discovery, or an inform for another engine: this engine's ID, boots and time, for
        // whoever asks. The request id is there to be read only when the PDU is in the clear.
        ++unknownEngineIds_;
        const std::int32_t requestId = message.scoped ? message.scoped->pdu.requestId : 0;
        outcome.answer = report(message, requestId, kUnknownEngineIds, unknownEngineIds_, nullptr, now);
        return outcome;
    }

    V3Authenticated opened = authenticateV3(decoded, data, size);
    if (!opened.user) {
        outcome.cause = opened.cause;
        outcome.userName = message.security.userName;
        outcome.engineId = message.security.engineId;
        return outcome;
    }
    if (message.flags & v3::kFlagAuth) {
        const bool inWindow = message.security.boots == boots_ && boots_ != kMaxBoots &&
                              std::abs(static_cast<long long>(message.security.time) - time(now)) <= kTimeWindow;
        if (!inWindow) {
            // Said under the user's keys without privacy, so that the sender can trust the clock
            // it learns from it.
            ++notInTimeWindows_;
            usm::LocalizedUser authOnly = *opened.user;
            authOnly.priv = usm::PrivProtocol::None;
            outcome.answer = report(message, opened.scoped.pdu.requestId, kNotInTimeWindows, notInTimeWindows_,
                                    &authOnly, now);
            outcome.cause = V3DropCause::NotInTimeWindow;
            outcome.userName = message.security.userName;
            outcome.engineId = message.security.engineId;
            return outcome;
        }
    }
    if (opened.scoped.pdu.type != snmp::pdu_type::Inform || opened.scoped.pdu.bindings.empty())
        return outcome; // a request to the trap port, or an inform with nothing to show

    v3::Message response;
    response.msgId = message.msgId;
    response.maxSize = v3::kMaxMessageSize;
    response.flags = 0;
    response.security.engineId = id_;
    response.security.boots = boots_;
    response.security.time = time(now);
    v3::ScopedPdu scoped = opened.scoped;
    scoped.pdu.type = snmp::pdu_type::Response;
    scoped.pdu.errorStatus = 0;
    scoped.pdu.errorIndex = 0;
    outcome.answer = protectV3(response, scoped, *opened.user);
    outcome.handOn = !seenBefore(opened.scoped, message.security.userName, now);
    return outcome;
}

} // namespace kv::winsnmp
