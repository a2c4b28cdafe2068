/*
 * Keeps one task's WinSNMP state in order: it records error codes, frees what a session owns and
 * reports how full the tables are. A failing call ends in fail, which stores the code and hands
 * back the failure value. Objects carry the handle of their session, so releasing a session is a
 * sweep by that handle, while releaseAll empties the tables outright.
 */
#include "platform/winsnmp/library.h"

#include "platform/winsnmp/pending_requests.h"
#include "platform/winsnmp/v3_exchange.h"

#include <algorithm>

namespace kv::winsnmp {

namespace {

// Both figures are capped before they are narrowed to 16 bits: 70000 reads as 65535, where a bare
// cast would give 4464.
KvWSnmpTableUsage pairOf(std::size_t used, std::size_t allocated)
{
    return {static_cast<std::uint16_t>(std::min<std::size_t>(used, 0xFFFF)),
            static_cast<std::uint16_t>(std::min<std::size_t>(allocated, 0xFFFF))};
}

} // namespace

Library &Library::instance()
{
    static Library library;
    return library;
}

SNMPAPI_STATUS Library::fail(HSNMP_SESSION session, smiUINT32 code)
{
    // The task's code is set even when the session handle proves unknown; in that case no session
    // record changes.
    taskError = code;
    if (session == 0)
        sessions.forEach([code](HSNMP_SESSION, Session &record) { record.lastError = code; });
    else if (Session *record = sessions.find(session))
        record->lastError = code;
    return SNMPAPI_FAILURE;
}

// The session's own record and its pending requests are not touched here, so ending those is left
// to the caller.
void Library::releaseSessionObjects(HSNMP_SESSION session)
{
    entities.removeIf([session](const Entity &entity) { return entity.session == session; });
    contexts.removeIf([session](const Context &context) { return context.session == session; });
    pdus.removeIf([session](const PduRecord &pdu) { return pdu.session == session; });
    vbls.removeIf([session](const Vbl &vbl) { return vbl.session == session; });
}

void Library::releaseAll()
{
    sessions.clear();
    entities.clear();
    contexts.clear();
    pdus.clear();
    vbls.clear();
    registrationUsage.clear();
    forgetV3State();
}

std::size_t Library::registrationCount()
{
    std::size_t count = 0;
    sessions.forEach([&count](HSNMP_SESSION, const Session &session) { count += session.registrations.size(); });
    return count;
}

std::size_t Library::queuedArrivals()
{
    std::size_t count = 0;
    sessions.forEach([&count](HSNMP_SESSION, const Session &session) { count += session.inbox.size(); });
    return count;
}

KvWSnmpStatus Library::usage()
{
    KvWSnmpStatus status{};
    status.tasks = pairOf(started() ? 1 : 0, 1);
    status.sessions = pairOf(sessions.used(), sessions.allocated());
    status.pdus = pairOf(pdus.used(), pdus.allocated());
    status.vbls = pairOf(vbls.used(), vbls.allocated());
    status.entities = pairOf(entities.used(), entities.allocated());
    status.contexts = pairOf(contexts.used(), contexts.allocated());
    // Pending requests live in their own singleton, not in a handle table, so their figures come
    // from its counter.
    const auto &pending = PendingRequests::instance().usage();
    status.sendRecv = pairOf(pending.used(), pending.allocated());
    status.traps = pairOf(registrationUsage.used(), registrationUsage.allocated());
    return status;
}

} // namespace kv::winsnmp
