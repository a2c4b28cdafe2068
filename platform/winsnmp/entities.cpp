#include "platform/winsnmp/entities.h"

#include "platform/windows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace kv::winsnmp {

namespace {

// A default no entry can hold, to tell an absent entry from an empty one.
constexpr const char *kAbsent = "\x01";

// Keeps three outcomes apart: nullopt for an absent key, an empty string for a key without a
// value, otherwise the text. resolveEntity and resolveContext depend on that difference. The
// buffer limits a value to 511 characters.
std::optional<std::string> profileValue(const char *section, const std::string &key)
{
    char value[512] = {};
    GetPrivateProfileString(section, key.c_str(), kAbsent, value, sizeof value, kDatabaseFile);
    if (std::strcmp(value, kAbsent) == 0)
        return std::nullopt;
    return std::string(value);
}

std::string hostNameAddress()
{
    static const std::string address = [] {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            if (const auto found = resolveHostName(host, true))
                return *found;
        return std::string("127.0.0.1");
    }();
    return address;
}

// Said once an entry and run, on the program's standard error: the operator learns why the
// program gives up sooner than the entry asks.
void sayRetriesClamped(const std::string &entry, smiUINT32 retries)
{
    static std::set<std::string> said;
    if (!said.insert(entry).second)
        return;
    std::fprintf(stderr, "%s: Entities entry %s asks for %lu retries; %lu are used\n", program_invocation_short_name,
                 entry.c_str(), static_cast<unsigned long>(retries), static_cast<unsigned long>(kMaxRetries));
    std::fflush(stderr);
}

} // namespace

EntitySpec localEntitySpec()
{
    EntitySpec spec;
    // The helper bound to every address (no HostAddress, 0.0.0.0 or ::) is reached at the
    // host's own address; a host name there names the IPv4 address the helper binds.
    const auto configured = profileValue("Transport", "HostAddress");
    if (configured && !configured->empty()) {
        if (const auto parsed = parseEntityEntry(*configured)) {
            const auto address = parsed->hostName ? resolveHostName(parsed->address, true) : parsed->address;
            if (address && *address != "0.0.0.0" && *address != "::") {
                spec.address = *address;
                return spec;
            }
        }
    }
    spec.address = hostNameAddress();
    return spec;
}

std::optional<Entity> resolveEntity(const std::string &text, smiUINT32 translateMode)
{
    if (text.empty())
        return std::nullopt;
    Entity entity;
    if (text == kLocalEntityName) {
        entity.local = true;
        entity.name = text;
        entity.spec = localEntitySpec();
        entity.spec.version = translateMode == SNMPAPI_UNTRANSLATED_V2 ? snmp::Version::V2c : snmp::Version::V1;
        return entity;
    }
    if (translateMode != SNMPAPI_TRANSLATED) {
        const auto version = translateMode == SNMPAPI_UNTRANSLATED_V2 ? snmp::Version::V2c : snmp::Version::V1;
        const auto spec = parseAddressText(text, version, true);
        if (!spec)
            return std::nullopt;
        entity.spec = *spec;
        return entity;
    }
    const auto listed = profileValue("Entities", text);
    std::optional<EntitySpec> spec;
    if (!listed)
        spec = parseAddressText(text, snmp::Version::V1);
    else
        spec = parseEntityEntry(listed->empty() ? text : *listed);
    if (!spec)
        return std::nullopt;
    if (listed && spec->retries > kMaxRetries) {
        sayRetriesClamped(text, spec->retries);
        spec->retries = kMaxRetries;
    }
    entity.spec = *spec;
    if (listed)
        entity.name = text;
    return entity;
}

std::optional<std::string> destinationAddress(HSNMP_SESSION session, const EntitySpec &spec)
{
    if (!spec.hostName)
        return spec.address;
    Session *record = Library::instance().sessions.find(session);
    if (!record)
        return std::nullopt;
    if (const auto cached = record->resolvedNames.find(spec.address); cached != record->resolvedNames.end())
        return cached->second;
    const auto address = resolveHostName(spec.address);
    if (address)
        record->resolvedNames.emplace(spec.address, *address);
    return address;
}

// In translated mode an entry lab=public gives the name lab and the community public, while an
// unlisted lab serves as both.
std::optional<Context> resolveContext(const std::vector<std::uint8_t> &text, smiUINT32 translateMode)
{
    if (text.empty())
        return std::nullopt;
    Context context;
    if (translateMode != SNMPAPI_TRANSLATED) {
        context.community = text;
        return context;
    }
    context.name.assign(text.begin(), text.end());
    const auto listed = profileValue("Contexts", context.name);
    if (listed && !listed->empty())
        context.community.assign(listed->begin(), listed->end());
    else
        context.community = text;
    // The entry's value is taken as it stands, so an empty one gives an empty v3 context name even
    // though the community falls back to the text.
    if (listed)
        context.v3ContextName.assign(listed->begin(), listed->end());
    return context;
}

} // namespace kv::winsnmp

using namespace kv::winsnmp;

HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, LPCSTR string)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    auto entity = resolveEntity(string ? string : "", lib.translateMode);
    if (!entity)
        return lib.fail(session, SNMPAPI_ENTITY_UNKNOWN);
    // Set before the record is moved into the table, since SnmpEntityToStr later reports its
    // errors to this session.
    entity->session = session;
    const HSNMP_ENTITY handle = lib.entities.add(std::move(*entity));
    if (!handle)
        return lib.fail(session, SNMPAPI_ALLOC_ERROR);
    return handle;
}

SNMPAPI_STATUS SnmpEntityToStr(HSNMP_ENTITY entity, smiUINT32 size, LPSTR string)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const Entity *record = lib.entities.find(entity);
    if (!record)
        return lib.failTask(SNMPAPI_ENTITY_INVALID);
    if (!string || size == 0)
        return lib.fail(record->session, SNMPAPI_SIZE_INVALID);
    // The translate mode in force now decides, not the one the entity was created in. An entity
    // without a name prints as its address in either case.
    const std::string text = (lib.translateMode == SNMPAPI_TRANSLATED && !record->name.empty()) ? record->name
                                                                                               : addressText(record->spec);
    const std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(string, text.data(), copied);
    string[copied] = '\0';
    if (copied < text.size())
        return lib.fail(record->session, SNMPAPI_OUTPUT_TRUNCATED);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.entities.remove(entity))
        return lib.failTask(SNMPAPI_ENTITY_INVALID);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetTimeout(HSNMP_ENTITY entity, smiLPTIMETICKS policyTimeout, smiLPTIMETICKS actualTimeout)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const Entity *record = lib.entities.find(entity);
    if (!record)
        return lib.failTask(SNMPAPI_ENTITY_INVALID);
    // The library waits exactly the policy time-out between sends, so the actual one equals it.
    if (policyTimeout)
        *policyTimeout = record->spec.timeout;
    if (actualTimeout)
        *actualTimeout = record->spec.timeout;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetTimeout(HSNMP_ENTITY entity, smiTIMETICKS policyTimeout)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    Entity *record = lib.entities.find(entity);
    if (!record)
        return lib.failTask(SNMPAPI_ENTITY_INVALID);
    record->spec.timeout = policyTimeout;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetRetry(HSNMP_ENTITY entity, smiLPUINT32 policyRetry, smiLPUINT32 actualRetry)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const Entity *record = lib.entities.find(entity);
    if (!record)
        return lib.failTask(SNMPAPI_ENTITY_INVALID);
    if (policyRetry)
        *policyRetry = record->spec.retries;
    if (actualRetry)
        *actualRetry = std::min(record->spec.retries, kMaxRetries);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetRetry(HSNMP_ENTITY entity, smiUINT32 policyRetry)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    Entity *record = lib.entities.find(entity);
    if (!record)
        return lib.failTask(SNMPAPI_ENTITY_INVALID);
    // Stored without applying the limit: after a call with 25, SnmpGetRetry gives 25 as the policy
    // and 10 as the actual count.
    record->spec.retries = policyRetry;
    return SNMPAPI_SUCCESS;
}
