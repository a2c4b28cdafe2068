// Sessions: a window and notification message, the PDUs that arrived for it, and its trap
// registrations.
#include "platform/winsnmp/delivery.h"
#include "platform/winsnmp/entities.h"
#include "platform/winsnmp/descriptors.h"
#include "platform/winsnmp/hub_client.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/pending_requests.h"

#include <algorithm>

using namespace kv::winsnmp;
namespace snmp = kv::snmp;

HSNMP_SESSION SnmpOpen(HWND hwnd, UINT message)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!IsWindow(hwnd))
        return lib.failTask(SNMPAPI_HWND_INVALID);
    Session session;
    session.window = hwnd;
    session.message = message;
    const HSNMP_SESSION handle = lib.sessions.add(std::move(session));
    if (!handle)
        return lib.failTask(SNMPAPI_ALLOC_ERROR);
    return handle;
}

SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    Session *record = lib.sessions.find(session);
    if (!record)
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    // Read now, because record is no longer valid once the session is removed.
    const bool hadRegistrations = !record->registrations.empty();
    PendingRequests::instance().dropSession(session);
    lib.releaseSessionObjects(session);
    lib.sessions.remove(session);
    // The unread arrivals went with the session's inbox, so the hub client is told here just as
    // after SnmpRecvMsg takes one.
    HubClient::instance().arrivalsTaken();
    lib.registrationUsage.set(lib.registrationCount());
    // Trap interest is announced afresh only if this session had a registration, and only over an
    // existing connection: none is made just to close a session.
    if (hadRegistrations && HubClient::instance().connected())
        HubClient::instance().announceTrapInterest();
    return SNMPAPI_SUCCESS;
}

// Takes the oldest PDU that arrived for the session. Each of source, destination and context
// that the caller asks for is a new handle the caller releases; a null pointer asks for none.
SNMPAPI_STATUS SnmpRecvMsg(HSNMP_SESSION session, LPHSNMP_ENTITY source, LPHSNMP_ENTITY destination,
                           LPHSNMP_CONTEXT context, LPHSNMP_PDU pdu)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    Session *record = lib.sessions.find(session);
    if (!record)
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    if (record->inbox.empty())
        return lib.fail(session, SNMPAPI_NOOP);
    // The arrival leaves the inbox before anything can fail, so it is used up even when it carries
    // an error or a handle cannot be made; the next call goes on to the one after it.
    Arrival arrival = std::move(record->inbox.front());
    record->inbox.pop_front();
    HubClient::instance().arrivalsTaken();
    // An arrival can stand for a failure instead of a PDU; its error becomes this call's result
    // and no handle is made.
    if (arrival.error != 0)
        return lib.fail(session, arrival.error);

    HSNMP_ENTITY sourceHandle = 0;
    HSNMP_ENTITY destinationHandle = 0;
    HSNMP_CONTEXT contextHandle = 0;
    HSNMP_PDU pduHandle = 0;
    // Handles not yet made are still 0 here. The PDU handle needs no removal, as its add is the
    // last step that can fail.
    const auto rollBack = [&] {
        lib.entities.remove(sourceHandle);
        lib.entities.remove(destinationHandle);
        lib.contexts.remove(contextHandle);
        return lib.fail(session, SNMPAPI_ALLOC_ERROR);
    };
    if (source) {
        arrival.source.session = session;
        if (!(sourceHandle = lib.entities.add(arrival.source)))
            return rollBack();
    }
    if (destination) {
        // The destination is not taken from the arrival: it is the local entity, built for the
        // sender's SNMP version.
        Entity local = localEntity(arrival.source.spec.version);
        local.session = session;
        if (!(destinationHandle = lib.entities.add(std::move(local))))
            return rollBack();
    }
    if (context) {
        arrival.context.session = session;
        if (!(contextHandle = lib.contexts.add(arrival.context)))
            return rollBack();
    }
    if (pdu) {
        if (!(pduHandle = lib.pdus.add(PduRecord{session, std::move(arrival.pdu)})))
            return rollBack();
    }
    // Results are written only after every add has succeeded, so a failing call leaves the
    // caller's variables as they were.
    if (source)
        *source = sourceHandle;
    if (destination)
        *destination = destinationHandle;
    if (context)
        *context = contextHandle;
    if (pdu)
        *pdu = pduHandle;
    return SNMPAPI_SUCCESS;
}

// Registers the session for the traps that match every filter given (a zero handle or null
// notification matches all), or with state off takes that registration back. The first
// registration of the task asks the hub for traps, which needs a helper.
SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination,
                            HSNMP_CONTEXT context, smiLPCOID notification, smiUINT32 state)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    if (state != SNMPAPI_ON && state != SNMPAPI_OFF)
        return lib.fail(session, SNMPAPI_MODE_INVALID);
    TrapFilter filter;
    if (source) {
        const Entity *entity = lib.entities.find(source);
        if (!entity)
            return lib.fail(session, SNMPAPI_ENTITY_INVALID);
        // Compared with a trap's sender as the hub names it.
        const auto address = destinationAddress(session, entity->spec);
        if (!address)
            return lib.fail(session, SNMPAPI_ENTITY_UNKNOWN);
        filter.sourceAddress = wireAddress(*address);
    }
    if (destination) {
        const Entity *entity = lib.entities.find(destination);
        if (!entity)
            return lib.fail(session, SNMPAPI_ENTITY_INVALID);
        filter.destinationAddress = destinationAddress(session, entity->spec);
        if (!filter.destinationAddress)
            return lib.fail(session, SNMPAPI_ENTITY_UNKNOWN);
    }
    if (context) {
        const Context *record = lib.contexts.find(context);
        if (!record)
            return lib.fail(session, SNMPAPI_CONTEXT_INVALID);
        filter.community = record->community;
    }
    if (notification) {
        if (notification->len == 0 || !notification->ptr)
            return lib.fail(session, SNMPAPI_OID_INVALID);
        filter.notification = oidOf(*notification);
    }

    auto &registrations = lib.sessions.find(session)->registrations;
    const auto existing = std::find(registrations.begin(), registrations.end(), filter);
    if (state == SNMPAPI_ON) {
        if (existing != registrations.end())
            return SNMPAPI_SUCCESS;
        registrations.push_back(filter);
        lib.registrationUsage.set(lib.registrationCount());
        if (!HubClient::instance().announceTrapInterest(true)) {
            auto &current = lib.sessions.find(session)->registrations;
            current.erase(std::find(current.begin(), current.end(), filter));
            lib.registrationUsage.set(lib.registrationCount());
            return lib.fail(session, SNMPAPI_TL_NOT_INITIALIZED);
        }
        return SNMPAPI_SUCCESS;
    }
    if (existing == registrations.end())
        return lib.fail(session, SNMPAPI_NOOP);
    registrations.erase(existing);
    lib.registrationUsage.set(lib.registrationCount());
    // Without a helper there is no trap port to close.
    if (HubClient::instance().connected())
        HubClient::instance().announceTrapInterest();
    return SNMPAPI_SUCCESS;
}
