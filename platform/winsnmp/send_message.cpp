// Sending a PDU: encoded in the destination entity's SNMP version with the context's
// community (for an SNMPv3 agent: the context name and the user of v3_exchange.h) and handed to
// the hub. A request (get, get-next, set, get-bulk, inform) carries a
// request id the hub drew for this copy on the wire (for SNMPv3 also its msgID) and waits in the
// pending table for its reply;
// traps and responses go as they are. A request goes to the entity's port or 161, a trap to
// its port or 162. An SNMPv1 trap always goes as an SNMPv1 message.
#include "platform/windows.h"
#include "platform/winsnmp/entities.h"
#include "platform/winsnmp/hub_client.h"
#include "platform/winsnmp/hub_server.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/pending_requests.h"
#include "platform/winsnmp/v3_exchange.h"

#include <algorithm>

using namespace kv::winsnmp;
namespace snmp = kv::snmp;

namespace {

bool isRequestType(std::uint8_t type)
{
    return type == SNMP_PDU_GET || type == SNMP_PDU_GETNEXT || type == SNMP_PDU_SET || type == SNMP_PDU_GETBULK ||
           type == SNMP_PDU_INFORM;
}

bool isTrapType(std::uint8_t type) { return type == SNMP_PDU_V1TRAP || type == SNMP_PDU_TRAP; }

// A context whose user cannot be had is refused before anything is sent, with a box that names
// the entry and what is wrong (never a passphrase); the call fails with SNMPAPI_USER_REFUSED,
// for which the tools show no second box. While one such box is open, a further refusal (a
// poll tick in its loop) shows none.
SNMPAPI_STATUS refuseUser(Library &lib, HSNMP_SESSION session, const Context &context, const std::string &reason)
{
    static bool boxOpen = false;
    if (!boxOpen) {
        boxOpen = true;
        const Session *record = lib.sessions.find(session);
        const std::string text = "Users entry \"" + context.name + "\" of " + kDatabaseFile + ": " + reason +
                                 ".\nNothing was sent to the SNMPv3 agent.";
        MessageBox(record ? record->window : 0, text.c_str(), "SNMPv3 User Refused", MB_OK | MB_ICONSTOP);
        boxOpen = false;
    }
    return lib.fail(session, SNMPAPI_USER_REFUSED);
}

} // namespace

SNMPAPI_STATUS SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination,
                           HSNMP_CONTEXT context, HSNMP_PDU pdu)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    // The source is the manager station whatever it is called; a zero source stands for it.
    if (source && !lib.entities.find(source))
        return lib.fail(session, SNMPAPI_ENTITY_INVALID);
    const Entity *target = lib.entities.find(destination);
    if (!target)
        return lib.fail(session, SNMPAPI_ENTITY_INVALID);
    Context *community = lib.contexts.find(context);
    if (!community)
        return lib.fail(session, SNMPAPI_CONTEXT_INVALID);
    const PduRecord *record = lib.pdus.find(pdu);
    if (!record)
        return lib.fail(session, SNMPAPI_PDU_INVALID);

    std::optional<V3Request> v3;
    if (target->spec.version == snmp::Version::V3 && record->pdu.type != SNMP_PDU_V1TRAP) {
        if (!isRequestType(record->pdu.type) || record->pdu.type == SNMP_PDU_INFORM)
            return lib.fail(session, SNMPAPI_OPERATION_INVALID);
        std::string reason;
        auto user = requestUser(*community, reason);
        if (!user)
            return refuseUser(lib, session, *community, reason);
        v3.emplace();
        v3->user = std::move(user);
        v3->pdu = record->pdu;
        v3->contextName = community->v3ContextName;
    }

    snmp::Message message;
    message.version = record->pdu.type == SNMP_PDU_V1TRAP ? snmp::Version::V1 : target->spec.version;
    message.community = community->community;
    message.pdu = record->pdu;
    const bool request = isRequestType(message.pdu.type);
    const std::uint16_t port = target->spec.port.value_or(isTrapType(message.pdu.type) ? kTrapPort : kRequestPort);
    // A host name is resolved here, at the session's first send to it; one that resolves to no
    // address is said in the helper's log, by name, and fails as an unknown entity.
    const auto resolved = destinationAddress(session, target->spec);
    if (!resolved) {
        if (HubClient::instance().ensureConnected())
            HubClient::instance().reportUnresolvedName(target->spec.address);
        return lib.fail(session, SNMPAPI_ENTITY_UNKNOWN);
    }
    // A link-local address whose interface has gone since the entity was made reaches nothing.
    if (!ipBytes(*resolved))
        return lib.fail(session, SNMPAPI_ENTITY_UNKNOWN);
    const std::string address = wireAddress(*resolved);
    const Entity targetCopy = *target;
    const smiUINT32 retries = std::min(target->spec.retries, kMaxRetries); // a retry count set by a call
    const int intervalMs = static_cast<int>(std::min<smiTIMETICKS>(target->spec.timeout, 0x7FFFFFFF / 10) * 10);

    const std::int32_t applicationId = record->pdu.requestId;

    // A connection found broken on sending is made again (a new helper) and the send tried
    // once more; the wire id is taken anew, as the ids of a lost connection route nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!HubClient::instance().ensureConnected())
            return lib.fail(session, SNMPAPI_TL_NOT_INITIALIZED);
        std::int32_t wireId = 0;
        if (request) {
            wireId = HubClient::instance().takeWireId();
            if (wireId == 0)
                return lib.fail(session, SNMPAPI_TL_RESOURCE_ERROR);
            message.pdu.requestId = wireId;
        }
        if (v3)
            v3->agent = peerText(address, port);
        std::vector<std::uint8_t> datagram = v3 ? v3Datagram(*v3, wireId) : snmp::encode(message);
        if (datagram.empty() || datagram.size() > HubServer::kMaxHelperDatagram) {
            if (request)
                HubClient::instance().releaseWireId(wireId);
            return lib.fail(session, datagram.empty() ? SNMPAPI_PDU_INVALID : SNMPAPI_TL_PDU_TOO_BIG);
        }
        if (!HubClient::instance().sendDatagram(address, port, datagram))
            continue;
        if (request) {
            PendingRequests::Request pending;
            pending.session = session;
            pending.applicationId = applicationId;
            pending.target = targetCopy;
            pending.address = address;
            pending.port = port;
            pending.version = message.version;
            pending.datagram = std::move(datagram);
            pending.retriesLeft = retries;
            pending.intervalMs = intervalMs;
            pending.v3 = std::move(v3);
            PendingRequests::instance().add(wireId, std::move(pending));
        }
        return SNMPAPI_SUCCESS;
    }
    return lib.fail(session, SNMPAPI_TL_NOT_INITIALIZED);
}
