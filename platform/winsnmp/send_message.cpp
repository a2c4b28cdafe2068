// Sending a PDU: encoded in the destination entity's SNMP version with the context's
// community and handed to the hub. A request (get, get-next, set, get-bulk, inform) carries a
// request id the hub drew for this copy on the wire and waits in the pending table for its reply;
// traps and responses go as they are. A request goes to the entity's port or 161, a trap to
// its port or 162. An SNMPv1 trap always goes as an SNMPv1 message.
#include "platform/winsnmp/hub_client.h"
#include "platform/winsnmp/hub_server.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/pending_requests.h"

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
    const Context *community = lib.contexts.find(context);
    if (!community)
        return lib.fail(session, SNMPAPI_CONTEXT_INVALID);
    const PduRecord *record = lib.pdus.find(pdu);
    if (!record)
        return lib.fail(session, SNMPAPI_PDU_INVALID);

    snmp::Message message;
    message.version = record->pdu.type == SNMP_PDU_V1TRAP ? snmp::Version::V1 : target->spec.version;
    message.community = community->community;
    message.pdu = record->pdu;
    const bool request = isRequestType(message.pdu.type);
    const std::uint16_t port = target->spec.port.value_or(isTrapType(message.pdu.type) ? kTrapPort : kRequestPort);
    const std::string address = target->spec.address;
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
        std::vector<std::uint8_t> datagram = snmp::encode(message);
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
            PendingRequests::instance().add(wireId, std::move(pending));
        }
        return SNMPAPI_SUCCESS;
    }
    return lib.fail(session, SNMPAPI_TL_NOT_INITIALIZED);
}
