// The library's state in one task: start count, modes, last errors, and the handle tables of
// sessions, entities, contexts, PDUs and variable-binding lists. Every object belongs to the
// session that made it and goes with it when the session closes.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/ber.h"
#include "platform/winsnmp/entity_address.h"
#include "platform/winsnmp/handle_table.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::snmp::usm {
struct UserKeys;
}

namespace kv::winsnmp {

struct Entity {
    HSNMP_SESSION session = 0;
    std::string name;   // the name it was made from in translated mode; empty for an address
    bool local = false; // the manager station itself ("MyApp")
    EntitySpec spec;
};

struct Context {
    HSNMP_SESSION session = 0;
    std::string name; // the name it was made from in translated mode; empty otherwise
    std::vector<std::uint8_t> community;
    // For an SNMPv3 agent: the "Contexts" value as it stands (empty for an empty or absent
    // entry); the user is the "Users" entry of the same name, read at the first request to such
    // an agent and kept with its keys while the handle lives, as the community is.
    std::vector<std::uint8_t> v3ContextName;
    std::shared_ptr<const snmp::usm::UserKeys> v3User;
};

struct Vbl {
    HSNMP_SESSION session = 0;
    std::vector<snmp::VarBind> bindings;
};

struct PduRecord {
    HSNMP_SESSION session = 0;
    snmp::Pdu pdu; // errorStatus / errorIndex carry non-repeaters / max-repetitions of a get-bulk
};

// A PDU that arrived for a session and waits for SnmpRecvMsg. Its destination is the manager
// station (made when asked for, as it reads the database).
struct Arrival {
    Entity source;
    Context context;
    snmp::Pdu pdu;
    // Nonzero: the request failed (an SNMPv3 Report named this cause) and SnmpRecvMsg fails
    // with it instead of giving a PDU.
    smiUINT32 error = 0;
};

// What SnmpRegister asked for: traps matching every filter that is set.
struct TrapFilter {
    std::optional<std::string> sourceAddress;
    std::optional<std::string> destinationAddress;
    std::optional<std::vector<std::uint8_t>> community;
    std::vector<std::uint32_t> notification; // prefix of snmpTrapOID.0; empty for every trap
    bool operator==(const TrapFilter &) const = default;
};

struct Session {
    HWND window = 0;
    UINT message = 0;
    smiUINT32 lastError = 0;
    std::deque<Arrival> inbox;
    std::vector<TrapFilter> registrations;
    KvTrapPortStatus trapPort{}; // as the hub told it last; error 0: open, or not told
    std::map<std::string, std::string> resolvedNames; // host name -> address, at its first send
};

class Library {
public:
    static Library &instance();

    bool started() const { return startCount > 0; }

    // Records the code as the task's last error and, for a live session, as the session's;
    // returns SNMPAPI_FAILURE so that a call can end with `return lib.fail(...)`. A failure of a
    // call that takes no session (session 0) is also every session's last error, so a tool that
    // reports with its session's last error never shows a stale or missing reason.
    SNMPAPI_STATUS fail(HSNMP_SESSION session, smiUINT32 code);
    SNMPAPI_STATUS failTask(smiUINT32 code) { return fail(0, code); }

    // Releases every entity, context, PDU and list of the session.
    void releaseSessionObjects(HSNMP_SESSION session);
    // Releases everything (last SnmpCleanup).
    void releaseAll();

    std::size_t registrationCount();
    // Arrivals waiting in every session's inbox.
    std::size_t queuedArrivals();
    KvWSnmpStatus usage();

    int startCount = 0;
    smiUINT32 translateMode = SNMPAPI_TRANSLATED;
    smiUINT32 retransmitMode = SNMPAPI_ON;
    smiUINT32 taskError = 0;
    smiUINT32 lostTraps = 0; // dropped by the hub as the task fell behind, not yet taken

    HandleTable<Session> sessions;
    HandleTable<Entity> entities;
    HandleTable<Context> contexts;
    HandleTable<PduRecord> pdus;
    HandleTable<Vbl> vbls;
    UsageCounter registrationUsage;
};

} // namespace kv::winsnmp
