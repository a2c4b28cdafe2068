// The walk engine: one chain of requests, one outstanding at a time. StartWalk sends the first;
// every reply is checked binding by binding, each appended as a result line, and the walk asks
// on from the last, until the agent's MIB ends, the end identifier is passed, the order breaks,
// an error comes, the results fill up or the time-out expires. A walk goes by get-next, or by
// get-bulk when the settings ask for repetitions and the agent speaks a version that has it.
#include "walk/walk_tool.h"

#include "common/request_handles.h"
#include "common/tool_frame.h"
#include "walk/walk_range.h"

#include <algorithm>

namespace {

void armTimeout()
{
    gWalk.timeout.start(gFrame.mainWindow, kWalkTimerId, kWalkTimeoutMs);
}

void releasePdu()
{
    if (gWalk.pdu)
        SnmpFreePdu(gWalk.pdu);
    gWalk.pdu = 0;
}

void releaseList()
{
    if (gWalk.list)
        SnmpFreeVbl(gWalk.list);
    gWalk.list = 0;
}

void releaseReceived()
{
    ReleaseOid(gWalk.receivedOid);
    if (gWalk.receivedValue.syntax != 0) // 0: no value was read
        SnmpFreeDescriptor(gWalk.receivedValue.syntax, &gWalk.receivedValue.value);
    gWalk.receivedValue = smiVALUE{};
}

// The id of the walk's next request, and its place in the walk.
void countRequest()
{
    gWalk.requestId = gWalk.requestId == 0x7FFFFFFF ? 1 : gWalk.requestId + 1;
    ++gWalk.requestCount;
}

// Get-bulk needs an agent of SNMPv2c or later; an SNMPv1 agent, or one whose version cannot be
// told, is walked by get-next.
smiINT walkRepetitions()
{
    smiUINT32 version = KVWSNMP_VERSION_1;
    if (gWalk.settings.maxRepetitions <= 0 ||
        KVWSNMPGETENTITYVERSION(gWalk.agentEntity, &version) == SNMPAPI_FAILURE || version == KVWSNMP_VERSION_1)
        return 0;
    return static_cast<smiINT>(gWalk.settings.maxRepetitions);
}

smiINT requestType() { return gWalk.repetitions > 0 ? SNMP_PDU_GETBULK : SNMP_PDU_GETNEXT; }

void send(LPCSTR callName)
{
    if (SnmpSendMsg(gFrame.session, gWalk.managerEntity, gWalk.agentEntity, gWalk.context, gWalk.pdu) ==
        SNMPAPI_FAILURE) {
        // A refused SNMPv3 user has been said in the library's own box, and nothing went out:
        // the walk ends there, with no second box and no time-out to wait for.
        if (SnmpGetLastError(gFrame.session) == SNMPAPI_USER_REFUSED)
            return;
        ShowSendFailure(callName);
    }
    // Also after another failed send: the time-out then ends the walk.
    armTimeout();
}

// What a checked reply leads to: the next request, the same request asking for fewer
// variables, or the end of the walk (its box shown).
enum class Reply { Next, Smaller, End };

// Checks one binding of the reply, held in gWalk, and appends its line.
Reply checkBinding(smiUINT32 index)
{
    releaseReceived();
    if (SnmpGetVb(gWalk.list, index, &gWalk.receivedOid, &gWalk.receivedValue) == SNMPAPI_FAILURE) {
        gWalk.receivedOid = smiOID{};
        gWalk.receivedValue = smiVALUE{};
        ShowWalkFailure("SnmpGetVb", 0);
        return Reply::End;
    }
    // An SNMPv2c agent ends its MIB view with this exception instead of error status 2; its
    // binding is no variable and gets no line.
    if (gWalk.receivedValue.syntax == SNMP_SYNTAX_ENDOFMIBVIEW) {
        ShowWalkBox("End of MIB View", "End of MIB Walk");
        return Reply::End;
    }
    if (!StartBelowEnd(gWalk.previousOid, gWalk.receivedOid)) {
        ShowWalkBox("Next OID <= Prev OID!", "SNMP or MIB Error");
        return Reply::End;
    }
    // The end identifier itself still belongs to the walk.
    smiINT order = 0;
    SnmpOidCompare(&gWalk.receivedOid, &gWalk.endOid, 0, &order);
    if (order > 0) {
        ShowWalkBox("Next OID > End OID!", "End of MIB Walk");
        return Reply::End;
    }
    ReleaseOid(gWalk.previousOid);
    SnmpOidCopy(&gWalk.receivedOid, &gWalk.previousOid);

    AppendResultLine(gWalk.receivedOid, gWalk.receivedValue);
    const std::size_t length = gWalk.results.size();
    if (gWalk.settings.resultsLimit != 0 && length > static_cast<std::size_t>(gWalk.settings.resultsLimit)) {
        wsprintf(gWalk.workText, "nAtStr = %ld", static_cast<long>(length));
        ShowWorkText("Out of memory");
        return Reply::End;
    }
    return Reply::Next;
}

// Checks the reply held in gWalk (PDU, list, fields): a get-next walk takes its first binding,
// a get-bulk walk every binding in order. The last binding read is held in gWalk on return.
Reply checkReply(smiINT type, smiINT errorStatus, smiINT errorIndex)
{
    if (type != SNMP_PDU_RESPONSE)
        ShowWalkBox("Not SNMP_PDU_RESPONSE", "SNMP_ERROR"); // then handled as one
    if (errorStatus == SNMP_ERROR_NOSUCHNAME) {
        ShowWalkBox("End of MIB View", "End of MIB Walk");
        return Reply::End;
    }
    // Too many variables for one reply: a get-bulk walk asks again for fewer.
    if (errorStatus == SNMP_ERROR_TOOBIG && gWalk.repetitions > 0)
        return Reply::Smaller;
    if (errorStatus != SNMP_ERROR_NOERROR) {
        wsprintf(gWalk.workText, "Error of %ld in index %ld", static_cast<long>(errorStatus),
                 static_cast<long>(errorIndex));
        ShowWorkText("SNMP_ERROR");
        return Reply::End;
    }
    const smiINT count = gWalk.repetitions > 0 ? SnmpCountVbl(gWalk.list) : 1;
    // A reply without bindings fails at SnmpGetVb of the first.
    for (smiINT index = 1; index <= std::max<smiINT>(count, 1); ++index)
        if (const Reply reply = checkBinding(static_cast<smiUINT32>(index)); reply != Reply::Next)
            return reply;
    return Reply::Next;
}

// A get-next walk sends the reply PDU itself back, still holding the received binding: its
// error status is 0 here and its error index stays as received. Otherwise (a get-bulk walk, or
// one that has just fallen back to get-next) the walk asks again from the latest identifier,
// with a NULL value.
void requestNext(bool fromReply)
{
    countRequest();
    const smiINT type = requestType();
    if (fromReply) {
        SnmpSetPduData(gWalk.pdu, &type, &gWalk.requestId, nullptr, nullptr, nullptr);
    } else {
        const smiINT nonRepeaters = 0;
        smiVALUE nullValue = NullRequestValue();
        const HSNMP_VBL next = SnmpCreateVbl(gFrame.session, &gWalk.previousOid, &nullValue);
        SnmpSetPduData(gWalk.pdu, &type, &gWalk.requestId, &nonRepeaters, &gWalk.repetitions, &next);
        if (next)
            SnmpFreeVbl(next);
    }
    send("SnmpSendMsg (loop)");
    releasePdu();
    releaseList();
}

} // namespace

void StartWalk()
{
    if (gWalk.pdu && SnmpFreePdu(gWalk.pdu) == SNMPAPI_FAILURE)
        ShowReleaseFailure("SnmpFreePdu", gWalk.pdu);
    gWalk.pdu = 0;
    gWalk.requestCount = 0;
    countRequest();
    gWalk.repetitions = walkRepetitions();
    gWalk.pdu = SnmpCreatePdu(gFrame.session, requestType(), gWalk.requestId, 0, gWalk.repetitions, gWalk.list);
    if (gWalk.pdu == 0)
        ShowWalkFailure("SnmpCreatePdu", gFrame.session);
    send("SnmpSendMsg");
    releasePdu();
    releaseList();
}

LRESULT WalkStep(WPARAM, LPARAM)
{
    HSNMP_PDU pdu = 0;
    if (SnmpRecvMsg(gFrame.session, nullptr, nullptr, nullptr, &pdu) == SNMPAPI_FAILURE) {
        gWalk.timeout.stop();
        ShowWalkFailure("SnmpRecvMsg", gFrame.session);
        return 0;
    }
    smiINT type = 0, errorStatus = 0, errorIndex = 0;
    smiINT32 requestId = 0;
    HSNMP_VBL list = 0;
    if (SnmpGetPduData(pdu, &type, &requestId, &errorStatus, &errorIndex, &list) == SNMPAPI_FAILURE) {
        gWalk.timeout.stop();
        wsprintf(gWalk.workText, "SNMPAPI_FAILUE = %lu", static_cast<unsigned long>(SnmpGetLastError(gFrame.session)));
        ShowWorkText("SnmpGetPduData");
        SnmpFreePdu(pdu);
        return 0;
    }
    // Only a reply to the current walk's latest request is taken: one to an earlier request, or
    // to a walk before the latest OK, is dropped, and the time-out of the current request keeps
    // running. A late reply to the latest request still continues the walk.
    if (gWalk.requestCount == 0 || requestId != gWalk.requestId) {
        SnmpFreePdu(pdu);
        if (list)
            SnmpFreeVbl(list);
        return 0;
    }
    gWalk.timeout.stop();
    gWalk.pdu = pdu;
    gWalk.list = list;

    SetPendingStatus(gWalk.requestCount);

    switch (checkReply(type, errorStatus, errorIndex)) {
    case Reply::Next:
        requestNext(gWalk.repetitions == 0);
        break;
    case Reply::Smaller:
        gWalk.repetitions /= 2;
        requestNext(false);
        break;
    case Reply::End:
        EndWalk();
        break;
    }
    releaseReceived();
    ShowPendingStatus();
    return 0;
}

void EndWalk()
{
    releasePdu();
    releaseList();
    ReleaseOid(gWalk.previousOid);
    // Snapshot runs when the posted command is handled: the box that announced the end has
    // been closed by then.
    PostMessage(gFrame.mainWindow, WM_COMMAND, IDM_SNAPSHOT, 0);
}

LRESULT OnWalkTimer(WPARAM timerId, LPARAM)
{
    if (timerId != kWalkTimerId || !gWalk.timeout.expired())
        return 0;
    wsprintf(gWalk.workText, "Request_id = %ld", static_cast<long>(gWalk.requestCount));
    ShowWorkText("Timer Expired");
    return 0;
}

void ReleaseWalk()
{
    gWalk.timeout.stop();
    releasePdu();
    releaseList();
    releaseReceived();
    ReleaseOid(gWalk.previousOid);
    ReleaseOid(gWalk.endOid);
    if (gWalk.agentEntity)
        SnmpFreeEntity(gWalk.agentEntity);
    if (gWalk.context)
        SnmpFreeContext(gWalk.context);
    if (gWalk.managerEntity)
        SnmpFreeEntity(gWalk.managerEntity);
    gWalk.agentEntity = 0;
    gWalk.context = 0;
    gWalk.managerEntity = 0;
}
