/*
 * Runs the manager's side of SNMPv3 exchanges: it finds a user's keys, builds the datagram of a
 * request, and judges what comes back. A request to an unknown agent first goes out as a
 * discovery; the Report that answers it teaches the engine's ID and clock, and the real request
 * follows under the same wire ID. Engines, keys, localized keys and the salt counter live in one
 * process-wide state that both requests and notifications use. A user's keys must be made before a
 * datagram is built or a reply opened, because that is what loads the security module. Received
 * messages that do not fit are dropped quietly, while Reports that name a cause can fail the
 * request.
 */
#include "platform/winsnmp/v3_exchange.h"

#include "database/local_database.h"
#include "platform/windows.h"
#include "platform/winsnmp/usm_module.h"

#include <chrono>
#include <map>

namespace kv::winsnmp {

namespace {

namespace usm = snmp::usm;
namespace v3 = snmp::v3;
using Octets = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// What this manager knows of an agent's engine: its ID, and its boots and time when last heard.
struct Engine {
    Octets id;
    std::int32_t boots = 0;
    std::int32_t time = 0;
    Clock::time_point heard;

    // Estimates the agent's clock from the last value heard: time 100 heard 30 seconds ago gives
    // 130. The sum is made in a wider type and held at 0x7FFFFFFF, so that it cannot turn
    // negative. The steady clock keeps changes of the system's date out of it.
    std::int32_t timeNow() const
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - heard).count();
        return static_cast<std::int32_t>(std::min<long long>(0x7FFFFFFF, time + elapsed));
    }
};

struct State {
    std::map<std::string, Engine> engines;                                   // by address:port
    std::map<Octets, std::shared_ptr<const usm::UserKeys>> users;            // by fingerprint
    // by user, then by engine ID
    std::map<const usm::UserKeys *, std::map<Octets, std::shared_ptr<const usm::LocalizedUser>>> localized;
    // One counter serves all users and agents, so two messages under the same key do not get the
    // same number.
    std::uint64_t salt = 0;
    bool saltDrawn = false;
};

State &state()
{
    static State instance;
    return instance;
}

// The security module's entry points, once a user's keys exist: making them loaded it.
const usm::Module &security()
{
    // Dereferenced without a test: calling this before loadModule() has succeeded would be a null
    // dereference.
    return *usm::loadedModule();
}

std::uint64_t nextSalt()
{
    State &s = state();
    // The start is drawn at the first encrypted or authenticated send and not earlier, as it needs
    // the module. The increment comes before the return, so a start of 41 gives 42 to the first
    // message.
    if (!s.saltDrawn) {
        s.salt = security().randomSaltStart();
        s.saltDrawn = true;
    }
    return ++s.salt;
}

std::optional<std::string> usersValue(const std::string &name)
{
    // The default text tells a missing entry from one that is present but empty: the first gives
    // nullopt, the second an empty string.
    constexpr const char *kAbsent = "\x01";
    char value[512] = {};
    GetPrivateProfileString(database::kUsers, name.c_str(), kAbsent, value, sizeof value, database::kFileName);
    if (std::string(value) == kAbsent)
        return std::nullopt;
    return std::string(value);
}

// The keys of a "Users" value, made once per value.
std::shared_ptr<const usm::UserKeys> keysOfValue(const std::string &value, std::string &reason)
{
    const usm::Module *module = usm::loadModule(reason);
    if (!module)
        return nullptr;
    // The cache is keyed by the value's digest, so an edited entry misses and gets new keys, while
    // two entries with the same value share one object. Parse errors and failed keys are not
    // stored, and the next call tries again.
    const Octets print = module->fingerprint(value);
    State &s = state();
    if (const auto found = s.users.find(print); found != s.users.end())
        return found->second;
    auto parsed = database::parseUserEntry(value);
    if (auto *wrong = std::get_if<std::string>(&parsed)) {
        reason = *wrong;
        return nullptr;
    }
    auto keys = module->userKeys(std::get<database::UserEntry>(parsed), reason);
    if (!keys)
        return nullptr;
    // Shared ownership lets contexts and requests go on using the keys after the state has been
    // cleared.
    auto shared = std::make_shared<const usm::UserKeys>(std::move(*keys));
    s.users.emplace(print, shared);
    return shared;
}

std::shared_ptr<const usm::LocalizedUser> localizedTo(const std::shared_ptr<const usm::UserKeys> &user,
                                                      const Octets &engineId)
{
    // Creates the user's inner map at first use. The result is kept for each engine ID, since the
    // same user has different keys at each engine.
    auto &engines = state().localized[user.get()];
    if (const auto found = engines.find(engineId); found != engines.end())
        return found->second;
    std::string reason;
    auto localized = security().localize(*user, engineId, reason);
    if (!localized)
        return nullptr;
    auto shared = std::make_shared<const usm::LocalizedUser>(std::move(*localized));
    engines.emplace(engineId, shared);
    return shared;
}

void learnEngine(const std::string &agent, const v3::SecurityParameters &security)
{
    // Replaces the whole record or makes a new one. `heard` has to be set together with `time`,
    // because timeNow() counts from that moment.
    Engine &engine = state().engines[agent];
    engine.id = security.engineId;
    engine.boots = security.boots;
    engine.time = security.time;
    engine.heard = Clock::now();
}

// An authenticated message moves this manager's notion of the agent's clock forward.
void advanceEngineClock(const std::string &agent, const v3::SecurityParameters &security)
{
    auto found = state().engines.find(agent);
    if (found == state().engines.end() || found->second.id != security.engineId)
        return;
    Engine &engine = found->second;
    // Moves forward only. With boots 4 and an estimated time of 500, a message at 4/490 changes
    // nothing, while 5/3 is taken, because a restart raises boots and begins the time anew. A late
    // message therefore cannot set the clock back.
    if (security.boots > engine.boots || (security.boots == engine.boots && security.time > engine.timeNow()))
        learnEngine(agent, security);
}

smiUINT32 errorOfReport(usm::ReportCause cause)
{
    switch (cause) {
    case usm::ReportCause::UnsupportedSecurityLevel: return SNMPAPI_REPORT_UNSUPPORTED_SEC_LEVEL;
    case usm::ReportCause::NotInTimeWindow: return SNMPAPI_REPORT_NOT_IN_TIME_WINDOW;
    case usm::ReportCause::UnknownUserName: return SNMPAPI_REPORT_UNKNOWN_USER_NAME;
    case usm::ReportCause::UnknownEngineId: return SNMPAPI_REPORT_UNKNOWN_ENGINE_ID;
    case usm::ReportCause::WrongDigest: return SNMPAPI_REPORT_WRONG_DIGEST;
    case usm::ReportCause::DecryptionError: return SNMPAPI_REPORT_DECRYPTION_ERROR;
    case usm::ReportCause::UnknownContext: return SNMPAPI_REPORT_UNKNOWN_CONTEXT;
    case usm::ReportCause::Other: break;
    }
    return SNMPAPI_REPORT_OTHER;
}

V3ReplyOutcome resendOrFail(V3Request &request, std::int32_t wireId)
{
    V3ReplyOutcome outcome;
    // An empty datagram means that keys or encoding failed. Sending it again would not help, so
    // the request ends with an error.
    outcome.datagram = v3Datagram(request, wireId);
    if (outcome.datagram.empty()) {
        outcome.kind = V3ReplyOutcome::Failed;
        outcome.error = SNMPAPI_OTHER_ERROR;
    } else {
        outcome.kind = V3ReplyOutcome::Resend;
    }
    return outcome;
}

} // namespace

std::shared_ptr<const usm::UserKeys> requestUser(Context &context, std::string &reason)
{
    // Once found, the keys stay with the context, and later edits of its entry do not reach it. A
    // failed lookup leaves the pointer null, so the next request looks again.
    if (context.v3User)
        return context.v3User;
    const auto value = context.name.empty() ? std::nullopt : usersValue(context.name);
    if (!value) {
        reason = "no Users entry names this context, and an SNMPv3 agent needs one";
        return nullptr;
    }
    context.v3User = keysOfValue(*value, reason);
    return context.v3User;
}

// Builds the datagram from what is known of the agent at this moment, so calling it again after
// learnEngine() gives a different message for the same request. It also records in the request how
// the reply has to be read: as a discovery, or with which localized keys.
std::vector<std::uint8_t> v3Datagram(V3Request &request, std::int32_t wireId)
{
    v3::Message message;
    message.msgId = wireId;
    // What the helper takes in whole, so that an agent answers tooBig rather than with a reply
    // that would reach the hub cut short, where it cannot be authenticated.
    message.maxSize = static_cast<std::int32_t>(KVWSNMP_MAX_RECEIVED_DATAGRAM);
    message.flags = v3::kFlagReportable;
    v3::ScopedPdu scoped;
    const auto engine = state().engines.find(request.agent);
    if (engine == state().engines.end()) {
        // Discovery: no engine, no user, an empty get; the agent's Report names its engine.
        request.discovering = true;
        scoped.pdu.type = snmp::pdu_type::Get;
        scoped.pdu.requestId = wireId;
        return security().protect(message, scoped, nullptr, 0);
    }
    request.discovering = false;
    // Kept in the request so that the reply is opened with the keys of the engine it was sent to,
    // even if the agent's record changes meanwhile.
    request.localized = localizedTo(request.user, engine->second.id);
    if (!request.localized)
        return {};
    message.security.engineId = engine->second.id;
    message.security.boots = engine->second.boots;
    // The estimated current time and not the stored one, which would fall behind with each second
    // and leave the agent's time window.
    message.security.time = engine->second.timeNow();
    scoped.contextEngineId = engine->second.id;
    scoped.contextName = request.contextName;
    // Copied, not moved: the request must keep its PDU for a possible resend.
    scoped.pdu = request.pdu;
    scoped.pdu.requestId = wireId;
    return security().protect(message, scoped, request.localized.get(), nextSalt());
}

V3ReplyOutcome openV3Reply(V3Request &request, std::int32_t wireId, const std::uint8_t *data, std::size_t size)
{
    V3ReplyOutcome dropped;
    const v3::Decoded decoded = v3::decode(data, size);
    // The message ID ties a datagram to its request before any key is used; v3Datagram() put
    // wireId there.
    if (!decoded.message || decoded.message->msgId != wireId)
        return dropped;
    const v3::Message &message = *decoded.message;
    const bool authenticated = (message.flags & v3::kFlagAuth) != 0;

    if (request.discovering) {
        // During discovery no keys are in play yet, so only an unauthenticated Report that names
        // an engine counts as the answer.
        if (authenticated || message.scoped->pdu.type != snmp::pdu_type::Report || message.security.engineId.empty())
            return dropped;
        learnEngine(request.agent, message.security);
        // The engine is now known, so v3Datagram() takes its other branch, clears `discovering`
        // and sends the real PDU.
        return resendOrFail(request, wireId);
    }

    const usm::LocalizedUser &user = *request.localized;
    v3::ScopedPdu scoped;
    // An unauthenticated message is opened without keys, because an engine that does not know the
    // user or its keys can only report in the clear. Such a message can get no further than the
    // Report branch if the user has keys, since the level check after it turns it away.
    if (security().unprotect(decoded, data, size, authenticated ? &user : nullptr, scoped) != usm::Check::Ok)
        return dropped;

    if (scoped.pdu.type == snmp::pdu_type::Report) {
        const usm::ReportCause cause = security().reportCause(scoped.pdu);
        const auto engine = state().engines.find(request.agent);
        // A Report of the engine this request already went to is the late answer to its own
        // discovery, not news.
        const bool newEngine = cause == usm::ReportCause::UnknownEngineId && !message.security.engineId.empty() &&
                               (engine == state().engines.end() || engine->second.id != message.security.engineId);
        // The clock is corrected only from a Report whose digest has been checked. An
        // unauthenticated one with this cause fails the request instead.
        const bool clockReport = cause == usm::ReportCause::NotInTimeWindow && authenticated;
        if (cause == usm::ReportCause::UnknownEngineId && !newEngine)
            return dropped;
        // At most one correction per request. If the agent still objects after the resend, the
        // flag is set and the Report's cause becomes the request's error, so the two sides cannot
        // go round in circles.
        if (!request.resynchronized && (newEngine || clockReport)) {
            request.resynchronized = true;
            learnEngine(request.agent, message.security);
            return resendOrFail(request, wireId);
        }
        V3ReplyOutcome failed;
        failed.kind = V3ReplyOutcome::Failed;
        failed.error = errorOfReport(cause);
        return failed;
    }

    // A reply must come at the level of its request, and answer it.
    const std::uint8_t level = user.levelFlags();
    // The flags must match exactly, neither less nor more. For a user with authentication and
    // privacy, a reply that is authenticated but not encrypted is dropped. The request ID inside
    // the PDU is compared as well as the message ID outside it.
    if ((message.flags & (v3::kFlagAuth | v3::kFlagPriv)) != level || scoped.pdu.type != snmp::pdu_type::Response ||
        scoped.pdu.requestId != wireId)
        return dropped;
    if (authenticated)
        advanceEngineClock(request.agent, message.security);
    V3ReplyOutcome delivered;
    delivered.kind = V3ReplyOutcome::Delivered;
    delivered.pdu = std::move(scoped.pdu);
    return delivered;
}

std::optional<V3Notification> openV3Notification(const std::uint8_t *data, std::size_t size)
{
    const v3::Decoded decoded = v3::decode(data, size);
    if (!decoded.message)
        return std::nullopt;
    const v3::Message &message = *decoded.message;
    const std::string userName(message.security.userName.begin(), message.security.userName.end());
    if (userName.empty())
        return std::nullopt;
    // The first entry in file order whose security name is the message's user.
    std::shared_ptr<const usm::UserKeys> user;
    for (const std::string &name : kernel::profileSectionKeys(database::kUsers, database::kFileName)) {
        const auto value = usersValue(name);
        if (!value)
            continue;
        // Parsed here just to compare the security name; the costly keys are made for the matching
        // entry alone.
        const auto parsed = database::parseUserEntry(*value);
        const auto *entry = std::get_if<database::UserEntry>(&parsed);
        if (!entry || entry->securityName != userName)
            continue;
        std::string reason;
        user = keysOfValue(*value, reason);
        // The search ends at the first match even when its keys cannot be made; a later entry with
        // the same name is not tried.
        break;
    }
    if (!user)
        return std::nullopt;
    // Localized to the engine ID that the message itself carries, so no discovery is needed and
    // the `engines` map is not consulted.
    const auto localized = localizedTo(user, message.security.engineId);
    if (!localized)
        return std::nullopt;
    // A notification comes at least at its user's level: a user with keys never takes an
    // unauthenticated or unencrypted one that anybody could have sent.
    const std::uint8_t level = localized->levelFlags();
    // Each bit of the user's level must be set, and more is let through to unprotect(). A user
    // without keys has level 0 and passes with any flags.
    if ((message.flags & level) != level)
        return std::nullopt;
    v3::ScopedPdu scoped;
    if (security().unprotect(decoded, data, size, localized.get(), scoped) != usm::Check::Ok)
        return std::nullopt;
    const std::uint8_t type = scoped.pdu.type;
    // Looked at only after unprotect(), since the PDU of an encrypted message cannot be read
    // before. A notification without bindings is refused, so callers can count on at least one.
    if ((type != snmp::pdu_type::V2Trap && type != snmp::pdu_type::Inform) || scoped.pdu.bindings.empty())
        return std::nullopt;
    return V3Notification{.userName = message.security.userName, .pdu = std::move(scoped.pdu)};
}

void forgetV3State()
{
    // Agents are discovered again, keys are made anew and the salt gets a new start at next use.
    // Keys still held by contexts or requests stay valid through their shared pointers.
    state() = State{};
}

} // namespace kv::winsnmp
