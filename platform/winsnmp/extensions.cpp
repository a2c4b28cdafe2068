// The kit's extensions for the tools: section lists of the local database, address and text
// values, an entity's SNMP version, and the usage of the library's tables.
#include "platform/winsnmp/descriptors.h"
#include "platform/winsnmp/entities.h"
#include "platform/winsnmp/hub_client.h"
#include "platform/winsnmp/hub_server.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <map>

using namespace kv::winsnmp;

namespace {

struct SectionNames {
    std::vector<std::string> names;
    std::vector<char *> pointers;
};

} // namespace

// The list and its names belong to the library and stay valid until the next call for the
// same section (sections are told apart without regard to case, as the file does).
SNMPAPI_STATUS KVWSNMPGETSECTION(LPCSTR section, SectionList *list)
{
    static std::map<std::string, SectionNames> sections;
    if (!list)
        return SNMPAPI_FAILURE;
    list->count = 0;
    list->names = nullptr;
    if (!section)
        return SNMPAPI_FAILURE;
    std::string key = section;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    SectionNames &entry = sections[key];
    entry.names = kv::kernel::profileSectionKeys(section, kDatabaseFile);
    entry.pointers.clear();
    for (auto &name : entry.names)
        entry.pointers.push_back(name.data());
    entry.pointers.push_back(nullptr);
    list->count = static_cast<smiUINT32>(entry.names.size());
    list->names = entry.pointers.data();
    return SNMPAPI_SUCCESS;
}

// An invalid text gives an empty address value (which the trap PDU takes as 0.0.0.0) and fails.
SNMPAPI_STATUS KVWSNMPSTRTOIPADDR(LPCSTR text, smiLPVALUE value)
{
    if (!value)
        return SNMPAPI_FAILURE;
    std::memset(value, 0, sizeof *value);
    value->syntax = SNMP_SYNTAX_IPADDR;
    in_addr address{};
    if (!text || !isDottedAddress(text) || inet_pton(AF_INET, text, &address) != 1) {
        Library::instance().failTask(SNMPAPI_OTHER_ERROR);
        return SNMPAPI_FAILURE;
    }
    makeOctets(reinterpret_cast<const std::uint8_t *>(&address.s_addr), 4, value->value.string);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS KVWSNMPSTRTOOCTETS(LPCSTR text, smiLPOCTETS octets)
{
    if (!octets)
        return SNMPAPI_FAILURE;
    octets->len = 0;
    octets->ptr = nullptr;
    if (!text)
        return SNMPAPI_FAILURE;
    makeOctets(reinterpret_cast<const std::uint8_t *>(text), std::strlen(text), *octets);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS KVWSNMPGETENTITYVERSION(HSNMP_ENTITY entity, smiLPUINT32 version)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const Entity *found = lib.entities.find(entity);
    if (!found || !version)
        return lib.failTask(SNMPAPI_ENTITY_INVALID);
    *version = static_cast<smiUINT32>(found->spec.version);
    return SNMPAPI_SUCCESS;
}

// In the helper process the hub sums its clients; elsewhere the hub is asked. Without a hub
// only this task's own tables are given, and the call fails.
SNMPAPI_STATUS KVWSNMPGETSTATUS(KvWSnmpStatus *status)
{
    if (!status)
        return SNMPAPI_FAILURE;
    if (HubServer::instance().active()) {
        *status = HubServer::instance().status();
        return SNMPAPI_SUCCESS;
    }
    if (const auto total = HubClient::instance().queryStatus()) {
        *status = *total;
        return SNMPAPI_SUCCESS;
    }
    *status = Library::instance().usage();
    return SNMPAPI_FAILURE;
}

SNMPAPI_STATUS KVWSNMPTAKELOSTTRAPS(smiLPUINT32 count)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!count)
        return lib.failTask(SNMPAPI_OPERATION_INVALID);
    *count = std::exchange(lib.lostTraps, 0);
    return SNMPAPI_SUCCESS;
}
