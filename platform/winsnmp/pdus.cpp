// PDUs: type, request id, error status and index (non-repeaters and max-repetitions of a
// get-bulk), the SNMPv1 trap fields, and a copy of the bindings of the list they were given.
// SnmpGetPduData gives the bindings back as a new list handle of the caller's.
#include "platform/winsnmp/descriptors.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/oids.h"

#include <cstring>

using namespace kv::winsnmp;
namespace snmp = kv::snmp;

namespace {

// A range test over the type constants from get to trap. It runs before the type is stored, so the
// cast to one byte loses nothing.
bool isPduType(smiINT type) { return type >= SNMP_PDU_GET && type <= SNMP_PDU_TRAP; }

} // namespace

HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT type, smiINT32 requestId, smiINT errorStatus,
                        smiINT errorIndex, HSNMP_VBL vbl)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    // The session is checked before the other arguments, so that later failures can be recorded on
    // it; an unknown session leaves only the task-wide record.
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    if (!isPduType(type))
        return lib.fail(session, SNMPAPI_PDU_INVALID);
    PduRecord record;
    record.session = session;
    // A null list handle is allowed and gives a PDU without bindings.
    if (vbl) {
        const Vbl *list = lib.vbls.find(vbl);
        if (!list)
            return lib.fail(session, SNMPAPI_VBL_INVALID);
        // The bindings are copied, so changing or freeing the list later does not alter the PDU.
        record.pdu.bindings = list->bindings;
    }
    record.pdu.type = static_cast<std::uint8_t>(type);
    record.pdu.requestId = requestId;
    record.pdu.errorStatus = errorStatus;
    record.pdu.errorIndex = errorIndex;
    const HSNMP_PDU handle = lib.pdus.add(std::move(record));
    if (!handle)
        return lib.fail(session, SNMPAPI_ALLOC_ERROR);
    return handle;
}

// Any of the output pointers may be null, and that field is then skipped. The list is made first
// because it is the only step that can still fail once the PDU is found, so on failure no output
// has been written.
SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU pdu, smiLPINT type, smiLPINT32 requestId, smiLPINT errorStatus,
                              smiLPINT errorIndex, LPHSNMP_VBL vbl)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const PduRecord *record = lib.pdus.find(pdu);
    if (!record)
        return lib.failTask(SNMPAPI_PDU_INVALID);
    const HSNMP_SESSION session = record->session;
    if (vbl) {
        // The new list belongs to the PDU's session, so releaseSessionObjects frees it with that
        // session if the caller has not done so.
        Vbl list{session, record->pdu.bindings};
        const HSNMP_VBL handle = lib.vbls.add(std::move(list));
        if (!handle)
            return lib.fail(session, SNMPAPI_ALLOC_ERROR);
        *vbl = handle;
        record = lib.pdus.find(pdu); // the table may have moved
    }
    if (type)
        *type = record->pdu.type;
    if (requestId)
        *requestId = record->pdu.requestId;
    if (errorStatus)
        *errorStatus = record->pdu.errorStatus;
    if (errorIndex)
        *errorIndex = record->pdu.errorIndex;
    return SNMPAPI_SUCCESS;
}

// A field whose pointer is null keeps its value.
SNMPAPI_STATUS SnmpSetPduData(HSNMP_PDU pdu, const smiINT *type, const smiINT32 *requestId, const smiINT *nonRepeaters,
                              const smiINT *maxRepetitions, const HSNMP_VBL *vbl)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    PduRecord *record = lib.pdus.find(pdu);
    if (!record)
        return lib.failTask(SNMPAPI_PDU_INVALID);
    // The type and the list are both checked before the first field is written, so a refused call
    // leaves the PDU as it was.
    if (type && !isPduType(*type))
        return lib.fail(record->session, SNMPAPI_PDU_INVALID);
    // Stays null when the caller passes no list, which further down means that the present
    // bindings are kept.
    const Vbl *list = nullptr;
    if (vbl && !(list = lib.vbls.find(*vbl)))
        return lib.fail(record->session, SNMPAPI_VBL_INVALID);
    if (type)
        record->pdu.type = static_cast<std::uint8_t>(*type);
    if (requestId)
        record->pdu.requestId = *requestId;
    // This value and the next go into the fields that SnmpCreatePdu fills from errorStatus and
    // errorIndex, so for a PDU that is not a get-bulk they set the error status and index.
    if (nonRepeaters)
        record->pdu.errorStatus = *nonRepeaters;
    if (maxRepetitions)
        record->pdu.errorIndex = *maxRepetitions;
    if (list)
        record->pdu.bindings = list->bindings;
    return SNMPAPI_SUCCESS;
}

// The copy belongs to the session given here, not to the owner of the original, so it outlives the
// release of the original's session. It keeps the same request id and bindings.
HSNMP_PDU SnmpDuplicatePdu(HSNMP_SESSION session, HSNMP_PDU pdu)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    const PduRecord *record = lib.pdus.find(pdu);
    if (!record)
        return lib.fail(session, SNMPAPI_PDU_INVALID);
    // A full copy is made before add, so no pointer into the table is needed once the table may
    // have grown.
    PduRecord copy = *record;
    copy.session = session;
    const HSNMP_PDU handle = lib.pdus.add(std::move(copy));
    if (!handle)
        return lib.fail(session, SNMPAPI_ALLOC_ERROR);
    return handle;
}

SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU pdu)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    // No session is passed in, so an unknown handle is reported to the task and, through failTask,
    // to every session.
    if (!lib.pdus.remove(pdu))
        return lib.failTask(SNMPAPI_PDU_INVALID);
    return SNMPAPI_SUCCESS;
}

// A null pointer keeps that field. The agent address is an IpAddress (or OCTET STRING) of four
// octets; an empty one stands for 0.0.0.0, as an agent that does not know its address sends.
SNMPAPI_STATUS KVWSNMPSETV1TRAPPDUDATA(HSNMP_PDU pdu, smiLPCOID enterprise, smiLPCVALUE agentAddress,
                                       const smiINT32 *generic, const smiINT32 *specific, const smiUINT32 *timeStamp)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    PduRecord *record = lib.pdus.find(pdu);
    if (!record)
        return lib.failTask(SNMPAPI_PDU_INVALID);
    // The PDU must already have the SNMPv1 trap type, set by SnmpCreatePdu or SnmpSetPduData,
    // before its trap fields can be filled.
    if (record->pdu.type != SNMP_PDU_V1TRAP)
        return lib.fail(record->session, SNMPAPI_PDU_INVALID);
    // Two sub-identifiers are the least that BER can encode, as it packs the first two into one
    // value.
    if (enterprise && (enterprise->len < 2 || !enterprise->ptr || enterprise->len > kMaxOidLength))
        return lib.fail(record->session, SNMPAPI_OID_INVALID);
    if (agentAddress) {
        const smiOCTETS &octets = agentAddress->value.string;
        const bool addressSyntax = agentAddress->syntax == SNMP_SYNTAX_IPADDR || agentAddress->syntax == SNMP_SYNTAX_OCTETS;
        // The order of the tests matters: the octet string member is read only after the syntax
        // has shown that the value holds one. Lengths 0 and 4 pass, and 4 needs a real pointer.
        if (!addressSyntax || (octets.len != 0 && octets.len != 4) || (octets.len == 4 && !octets.ptr))
            return lib.fail(record->session, SNMPAPI_SYNTAX_INVALID);
    }
    // Every check is done by now, so the fields given are either all stored or, after a refusal
    // above, none of them.
    if (enterprise)
        record->pdu.enterprise = oidOf(*enterprise);
    if (agentAddress) {
        const smiOCTETS &octets = agentAddress->value.string;
        // Only lengths 0 and 4 get this far, so the other branch is the empty address.
        if (octets.len == 4)
            std::memcpy(record->pdu.agentAddress, octets.ptr, 4);
        else
            std::memset(record->pdu.agentAddress, 0, 4);
    }
    if (generic)
        record->pdu.genericTrap = *generic;
    if (specific)
        record->pdu.specificTrap = *specific;
    if (timeStamp)
        record->pdu.timeStamp = *timeStamp;
    return SNMPAPI_SUCCESS;
}
