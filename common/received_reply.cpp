// Receiving a reply PDU and reading its values for the request tools.
#include "common/received_reply.h"

#include "util/kv_util.h"

#include <algorithm>

// Zeroing both handles makes a second call do nothing. ReadResponseValues relies on this, since
// ReadReplyValues has already released the reply when it fails.
void ReceivedReply::release()
{
    if (pdu)
        SnmpFreePdu(pdu);
    if (list)
        SnmpFreeVbl(list);
    pdu = 0;
    list = 0;
}

bool ReceiveReply(HSNMP_SESSION session, ReceivedReply &reply, CallReport report)
{
    // This overwrites the old handles without freeing them, so a reused reply must have been
    // released before.
    reply = ReceivedReply{};
    if (SnmpRecvMsg(session, nullptr, nullptr, nullptr, &reply.pdu) == SNMPAPI_FAILURE) {
        reply.pdu = 0;
        report("SnmpRecvMsg");
        return false;
    }
    if (SnmpGetPduData(reply.pdu, &reply.type, &reply.requestId, &reply.errorStatus, &reply.errorIndex,
                       &reply.list) == SNMPAPI_FAILURE) {
        // With the list zeroed, the release below frees the PDU alone.
        reply.list = 0;
        report("SnmpGetPduData");
        reply.release();
        return false;
    }
    return true;
}

DWORD ReadReplyValues(ReceivedReply &reply, smiVALUE *values, DWORD capacity, CallReport report)
{
    const DWORD count = SnmpCountVbl(reply.list);
    if (count == 0) {
        report("SnmpCountVbl");
        reply.release();
        return 0;
    }
    // Only the bindings asked for are read; the library frees the rest with the list.
    const DWORD stored = std::min(count, capacity);
    for (DWORD j = 0; j < stored; ++j) {
        smiOID name{};
        // Bindings are numbered from 1 and the array from 0, hence j + 1.
        if (SnmpGetVb(reply.list, j + 1, &name, &values[j]) == SNMPAPI_FAILURE) {
            report("SnmpGetVb");
            reply.release();
            // Entry j was not read, so a failure at j = 2 releases values 0 and 1 only.
            ReleaseReplyValues(values, j);
            return 0;
        }
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
    }
    // This can exceed what was stored: 7 bindings with a capacity of 5 fill 5 values and return 7,
    // so callers must limit the count to their capacity before they index or release values.
    return count;
}

DWORD ReadResponseValues(ReceivedReply &reply, HWND owner, smiVALUE *values, DWORD capacity, CallReport report)
{
    if (reply.type != SNMP_PDU_RESPONSE)
        MessageBox(owner, "Pdu type not response", "SNMP_ERROR", MB_OK);
    DWORD count = 0;
    if (reply.errorStatus != 0)
        KVSNMPERRMESSAGE(owner, LOWORD(reply.errorStatus), static_cast<short>(LOWORD(reply.errorIndex)));
    else
        count = ReadReplyValues(reply, values, capacity, report);
    reply.release();
    return count;
}

void ReleaseReplyValues(smiVALUE *values, DWORD count)
{
    for (DWORD k = 0; k < count; ++k)
        SnmpFreeDescriptor(values[k].syntax, &values[k].value);
}
