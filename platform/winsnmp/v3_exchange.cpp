#include "platform/winsnmp/v3_exchange.h"

#include "database/local_database.h"
#include "platform/windows.h"
#include "platform/winsnmp/lru_cache.h"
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

// A response or Report this many seconds behind the engine's clock as known is stale.
constexpr std::int32_t kTimeWindow = 150;
constexpr std::int32_t kMaxBoots = 2147483647; // an engine at this count has to be reconfigured

using LocalizedKey = std::pair<const usm::UserKeys *, Octets>; // user, engine ID

struct State {
    LruCache<std::string, Engine> engines{kMaxKeptEngines};       // by address:port
    std::map<Octets, std::shared_ptr<const usm::UserKeys>> users; // by fingerprint of the "Users" value
    LruCache<LocalizedKey, std::shared_ptr<const usm::LocalizedUser>> localized{kMaxKeptEngines};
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

// The user's keys localized to the engine: the kept ones, else made (and kept only when `keep`:
// keys for a message that has not been authenticated yet are not).
std::shared_ptr<const usm::LocalizedUser> localizedTo(const std::shared_ptr<const usm::UserKeys> &user,
                                                      const Octets &engineId, bool keep = true)
{
    const LocalizedKey key{user.get(), engineId};
    if (const auto *kept = state().localized.find(key))
        return *kept;
    std::string reason;
    auto localized = security().localize(*user, engineId, reason);
    if (!localized)
        return nullptr;
    auto shared = std::make_shared<const usm::LocalizedUser>(std::move(*localized));
    if (keep)
        state().localized.put(key, shared);
    return shared;
}

std::uint8_t levelOf(const usm::UserKeys &user)
{
    return static_cast<std::uint8_t>((user.auth != usm::AuthProtocol::None ? v3::kFlagAuth : 0) |
                                     (user.priv != usm::PrivProtocol::None ? v3::kFlagPriv : 0));
}

void keepLocalized(const std::shared_ptr<const usm::UserKeys> &user, const Octets &engineId,
                   const std::shared_ptr<const usm::LocalizedUser> &localized)
{
    if (!state().localized.find({user.get(), engineId}))
        state().localized.put({user.get(), engineId}, localized);
}

void learnEngine(const std::string &agent, const v3::SecurityParameters &security)
{
    state().engines.put(agent, Engine{.id = security.engineId,
                                      .boots = security.boots,
                                      .time = security.time,
                                      .heard = Clock::now()});
}

// An authenticated message moves this manager's notion of the agent's clock forward.
void advanceEngineClock(const std::string &agent, const v3::SecurityParameters &security)
{
    const Engine *engine = state().engines.find(agent);
    if (!engine || engine->id != security.engineId)
        return;
    if (security.boots > engine->boots || (security.boots == engine->boots && security.time > engine->timeNow()))
        learnEngine(agent, security);
}

// Whether an authenticated message is within the time window of the engine as known (RFC 3414
// 3.2.7 b): not of an earlier boot, not of the last boot count there is, not more than the
// window behind.
bool inTimeWindow(const std::string &agent, const v3::SecurityParameters &security)
{
    const Engine *engine = state().engines.find(agent);
    if (security.boots == kMaxBoots)
        return false;
    if (!engine || engine->id != security.engineId)
        return true;
    if (security.boots != engine->boots)
        return security.boots > engine->boots;
    return security.time >= engine->timeNow() - kTimeWindow;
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

std::vector<std::uint8_t> v3Datagram(V3Request &request, std::int32_t wireId)
{
    v3::Message message;
    message.msgId = wireId;
    // What the helper takes in whole, so that an agent answers tooBig rather than with a reply
    // that would reach the hub cut short, where it cannot be authenticated.
    message.maxSize = static_cast<std::int32_t>(KVWSNMP_MAX_RECEIVED_DATAGRAM);
    message.flags = v3::kFlagReportable;
    v3::ScopedPdu scoped;
    const Engine *engine = state().engines.find(request.agent);
    if (!engine) {
        // Discovery: no engine, no user, an empty get; the agent's Report names its engine.
        request.discovering = true;
        scoped.pdu.type = snmp::pdu_type::Get;
        scoped.pdu.requestId = wireId;
        return security().protect(message, scoped, nullptr, 0);
    }
    request.discovering = false;
    request.localized = localizedTo(request.user, engine->id);
    if (!request.localized)
        return {};
    message.security.engineId = engine->id;
    message.security.boots = engine->boots;
    message.security.time = engine->timeNow();
    scoped.contextEngineId = engine->id;
    scoped.contextName = request.contextName;
    scoped.pdu = request.pdu;
    scoped.pdu.requestId = wireId;
    return security().protect(message, scoped, request.localized.get(), nextSalt());
}

V3ReplyOutcome openV3Reply(V3Request &request, std::int32_t wireId, const std::uint8_t *data, std::size_t size)
{
    V3ReplyOutcome dropped;
    const v3::Decoded decoded = v3::decode(data, size);
    if (!decoded.message || decoded.message->msgId != wireId)
        return dropped;
    const v3::Message &message = *decoded.message;
    const bool authenticated = (message.flags & v3::kFlagAuth) != 0;

    if (request.discovering) {
        if (authenticated || message.scoped->pdu.type != snmp::pdu_type::Report || message.security.engineId.empty())
            return dropped;
        learnEngine(request.agent, message.security);
        return resendOrFail(request, wireId);
    }

    const usm::LocalizedUser &user = *request.localized;
    v3::ScopedPdu scoped;
    if (security().unprotect(decoded, data, size, authenticated ? &user : nullptr, scoped) != usm::Check::Ok)
        return dropped;

    if (scoped.pdu.type == snmp::pdu_type::Report) {
        const usm::ReportCause cause = security().reportCause(scoped.pdu);
        const Engine *engine = state().engines.find(request.agent);
        // A Report of the engine this request already went to is the late answer to its own
        // discovery, not news.
        const bool newEngine = cause == usm::ReportCause::UnknownEngineId && !message.security.engineId.empty() &&
                               (!engine || engine->id != message.security.engineId);
        // An authenticated clock Report moves the clock as known, never to an earlier boot.
        const bool clockReport = cause == usm::ReportCause::NotInTimeWindow && authenticated &&
                                 message.security.boots != kMaxBoots &&
                                 (!engine || engine->id != message.security.engineId ||
                                  message.security.boots >= engine->boots);
        if (cause == usm::ReportCause::UnknownEngineId && !newEngine)
            return dropped;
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
    if ((message.flags & (v3::kFlagAuth | v3::kFlagPriv)) != level || scoped.pdu.type != snmp::pdu_type::Response ||
        scoped.pdu.requestId != wireId)
        return dropped;
    if (authenticated && !inTimeWindow(request.agent, message.security)) {
        // Stale: a replay, or an agent whose clock went back. Asked once more as things stand;
        // a second one fails as a clock Report would.
        if (!request.resynchronized) {
            request.resynchronized = true;
            return resendOrFail(request, wireId);
        }
        V3ReplyOutcome failed;
        failed.kind = V3ReplyOutcome::Failed;
        failed.error = SNMPAPI_REPORT_NOT_IN_TIME_WINDOW;
        return failed;
    }
    if (authenticated)
        advanceEngineClock(request.agent, message.security);
    V3ReplyOutcome delivered;
    delivered.kind = V3ReplyOutcome::Delivered;
    delivered.pdu = std::move(scoped.pdu);
    return delivered;
}

const char *v3DropCauseText(V3DropCause cause)
{
    switch (cause) {
    case V3DropCause::None: break;
    case V3DropCause::UnknownUser: return "unknown user";
    case V3DropCause::WrongDigest: return "wrong digest";
    case V3DropCause::LevelLower: return "level lower than the user's";
    case V3DropCause::DecryptionFailed: return "decryption failed";
    case V3DropCause::NotInTimeWindow: return "not in time window";
    case V3DropCause::LevelHigher: return "level higher than the user's";
    }
    return "";
}

V3Authenticated authenticateV3(const v3::Decoded &decoded, const std::uint8_t *data, std::size_t size)
{
    V3Authenticated result;
    result.cause = V3DropCause::UnknownUser;
    const v3::Message &message = *decoded.message;
    const Octets &engineId = message.security.engineId;
    const std::string userName(message.security.userName.begin(), message.security.userName.end());
    if (userName.empty())
        return result;
    const std::uint8_t level = message.flags & (v3::kFlagAuth | v3::kFlagPriv);

    // The entries of the user's name that can be tried: those tied to this engine when there
    // are any, else those tied to none, in file order.
    std::vector<std::shared_ptr<const usm::UserKeys>> tied, untied;
    for (const std::string &name : kernel::profileSectionKeys(database::kUsers, database::kFileName)) {
        const auto value = usersValue(name);
        if (!value)
            continue;
        const auto parsed = database::parseUserEntry(*value);
        const auto *entry = std::get_if<database::UserEntry>(&parsed);
        if (!entry || entry->securityName != userName || (!entry->engineId.empty() && entry->engineId != engineId))
            continue;
        std::string reason;
        if (auto keys = keysOfValue(*value, reason))
            (entry->engineId.empty() ? untied : tied).push_back(std::move(keys));
    }
    const auto &candidates = tied.empty() ? untied : tied;
    if (candidates.empty())
        return result;

    bool lower = false;     // below some entry's level
    bool sameLevel = false; // some entry has the message's level
    bool verified = false;  // some entry's digest verified
    for (const auto &keys : candidates) {
        const std::uint8_t entryLevel = levelOf(*keys);
        // A user with keys never takes a message below its level, which anybody could have sent;
        // one above it cannot be opened without the keys.
        if (entryLevel != level) {
            lower = lower || level < entryLevel;
            continue;
        }
        sameLevel = true;
        const auto localized = localizedTo(keys, engineId, false);
        if (!localized)
            continue;
        v3::ScopedPdu scoped;
        const usm::Check check = security().unprotect(decoded, data, size, localized.get(), scoped);
        if (check == usm::Check::DecryptionError)
            verified = true;
        if (check != usm::Check::Ok)
            continue;
        if (level & v3::kFlagAuth)
            keepLocalized(keys, engineId, localized);
        result.user = localized;
        result.scoped = std::move(scoped);
        result.cause = V3DropCause::None;
        return result;
    }
    result.cause = verified    ? V3DropCause::DecryptionFailed
                   : sameLevel ? V3DropCause::WrongDigest
                   : lower     ? V3DropCause::LevelLower
                               : V3DropCause::LevelHigher;
    return result;
}

V3Opened openV3Notification(const std::uint8_t *data, std::size_t size)
{
    V3Opened opened;
    const v3::Decoded decoded = v3::decode(data, size);
    if (!decoded.message)
        return opened;
    const v3::Message &message = *decoded.message;
    opened.userName = message.security.userName;
    opened.engineId = message.security.engineId;
    V3Authenticated authenticated = authenticateV3(decoded, data, size);
    if (!authenticated.user) {
        opened.cause = authenticated.cause;
        return opened;
    }
    const std::uint8_t type = authenticated.scoped.pdu.type;
    if ((type != snmp::pdu_type::V2Trap && type != snmp::pdu_type::Inform) || authenticated.scoped.pdu.bindings.empty())
        return opened;
    opened.notification = V3Notification{.userName = message.security.userName, .pdu = std::move(authenticated.scoped.pdu)};
    return opened;
}

std::vector<std::uint8_t> protectV3(const v3::Message &message, const v3::ScopedPdu &scoped,
                                    const usm::LocalizedUser &user)
{
    return security().protect(message, scoped, &user, nextSalt());
}

std::size_t keptEngines() { return state().engines.size(); }
std::size_t keptLocalizedKeys() { return state().localized.size(); }

void forgetV3State()
{
    // Agents are discovered again, keys are made anew and the salt gets a new start at next use.
    // Keys still held by contexts or requests stay valid through their shared pointers.
    state() = State{};
}

} // namespace kv::winsnmp
