// The set request and its reply: SendSetRequest builds and sends one set PDU for the chosen
// rows, each binding typed by its variable's entry, and starts the reply timer; the session
// notification takes the reply of the outstanding request and shows its first value; the timer
// reports a missing one.
//
// Each request carries the tool's next request id, and only a PDU with the id of the request
// that is outstanding is taken as its reply: anything else that arrives on the session (a
// reply that comes after its time-out, a stray PDU) is taken off and dropped, so it cannot be
// shown as the reply of a later request.
#include "set/set_tool.h"

#include "common/received_reply.h"
#include "common/tool_frame.h"
#include "database/local_database.h"
#include "database/mib_variable_entry.h"
#include "set/set_value.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The community handed to SnmpStrToContext.
smiOCTETS gContextDescriptor{};

void report(LPCSTR callName)
{
    ReportWinSnmpError(callName, gFrame.session);
}

// The dialog that sent the request, while it is open.
HWND requestDialog()
{
    return gSet.requestDialog != 0 && IsWindow(gSet.requestDialog) ? gSet.requestDialog : 0;
}

smiINT32 nextRequestId()
{
    return gSet.requestId == std::numeric_limits<smiINT32>::max() ? 1 : gSet.requestId + 1;
}

// Makes row i's value from the typed value: an identifier through the library (a text that
// is no identifier is refused as "SnmpStrToOid", so no empty identifier is ever sent), octets
// held by the request itself, numbers and NULL in the record.
bool holdTypedValue(RequestHandles &handles, DWORD i, SetValue typed)
{
    smiVALUE &value = handles.values[i];
    value = smiVALUE{};
    value.syntax = typed.syntax;
    switch (typed.syntax) {
    case SNMP_SYNTAX_OID:
        if (SnmpStrToOid(typed.identifier.c_str(), &value.value.oid) == SNMPAPI_FAILURE) {
            value.value.oid = smiOID{};
            report("SnmpStrToOid");
            return false;
        }
        break;
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
        handles.valueBytes[i] = std::move(typed.octets);
        value.value.string.len = static_cast<smiUINT32>(handles.valueBytes[i].size());
        value.value.string.ptr = handles.valueBytes[i].data();
        break;
    case SNMP_SYNTAX_NULL:
        value.value.empty = 0;
        break;
    default:
        value.value.uNumber = typed.number;
        break;
    }
    handles.valueCount = i + 1;
    return true;
}

// One binding per chosen row, in row order: the identifier and type of the variable's entry,
// refused unless the entry marks it writable, and the value typed for it.
bool buildBindings(RequestHandles &handles)
{
    for (DWORD i = 0; i < gSet.chosenRowCount; ++i) {
        const int row = gSet.chosenRow[i];
        const auto entry = kv::database::MibVariableEntry::parse(
            VariableEntry(gSet.rowName[row], kv::database::kDefaultSetVariable));
        if (!AddRequestOid(handles, entry.oid, report))
            return false;
        if (!entry.writable()) {
            MessageBox(gFrame.mainWindow, "No write access to this variable", "MIB Validation Failure", MB_OK);
            return false;
        }
        if (!holdTypedValue(handles, i, ParseSetValue(gSet.valueText[row], entry.syntax())) ||
            !AddRequestBinding(handles, gFrame.session, handles.values[i], report))
            return false;
    }
    return true;
}

bool sendRequest(RequestHandles &handles)
{
    std::uint64_t timeoutMs = kTimeoutWithoutPolicyMs;
    const smiINT32 requestId = nextRequestId();
    if (!MakeRequestAddressing(handles, gFrame.session, gSet.agentText, gSet.communityText, gContextDescriptor,
                               timeoutMs, report) ||
        !buildBindings(handles) || !SendRequestPdu(handles, gFrame.session, SNMP_PDU_SET, requestId, report))
        return false;
    gSet.requestId = requestId;

    if (!gSet.replyTimer.start(gFrame.mainWindow, kReplyTimerId, timeoutMs)) {
        // The request has gone out, but nothing waits for it: its reply will be dropped, and the
        // button does not stay pushed for a wait that is not running.
        MessageBox(gFrame.mainWindow, "SetTimer", " Error", MB_OK);
        EndReplyWait();
    }
    return true;
}

void showReleased()
{
    if (gSet.setButton != 0 && IsWindow(gSet.setButton))
        SendMessage(gSet.setButton, BM_SETSTATE, FALSE, 0);
}

} // namespace

DWORD SendSetRequest()
{
    RequestHandles handles;
    bool sent = sendRequest(handles);
    handles.release();
    return sent ? 1 : 0;
}

void EndReplyWait()
{
    gSet.replyTimer.stop();
    showReleased();
}

DWORD ReceiveSetResponse()
{
    ReceivedReply reply;
    if (!ReceiveReply(gFrame.session, reply, report)) {
        // Whatever the failed PDU was, the failure has been shown; the wait is over.
        EndReplyWait();
        return 0;
    }
    if (!gSet.replyTimer.running() || reply.requestId != gSet.requestId) {
        reply.release(); // not the reply of the outstanding request: dropped
        return 0;
    }
    EndReplyWait();
    return ReadResponseValues(reply, gFrame.mainWindow, gSet.valueSlot, kRowCount, report);
}

LRESULT ShowSetResponse(WPARAM, LPARAM)
{
    const DWORD count = ReceiveSetResponse();
    if (count == 0)
        return 0;
    const DWORD shown = std::min<DWORD>(count, kRowCount);
    // The first binding answers the first chosen row, which shows the value as the agent
    // returned it; the other chosen rows show again the texts that were sent.
    const int firstRow = gSet.chosenRow[0];
    KVWSNMPVALUETOSTR(&gSet.valueSlot[0], kRowTextSize, gSet.valueText[firstRow]);
    gFrame.initialField = 2;
    // The dialog may have been closed before the reply came: the reply is still received and
    // released, and has no field to go to.
    if (HWND dialog = requestDialog()) {
        SetReplyColours(dialog, true);
        for (DWORD i = 0; i < gSet.chosenRowCount; ++i)
            SetDlgItemText(dialog, kRowValue[gSet.chosenRow[i]], gSet.valueText[gSet.chosenRow[i]]);
    }
    ReleaseReplyValues(gSet.valueSlot, shown);
    return 0;
}

LRESULT OnReplyTimer(WPARAM, LPARAM)
{
    if (!gSet.replyTimer.expired())
        return 0;
    showReleased();
    char text[80];
    wsprintf(text, "No Response from SNMP Agent.\n%d  seconds timeout is expired.",
             static_cast<int>(gSet.replyTimer.timeoutMs() / 1000));
    MessageBox(gFrame.mainWindow, text, "TimeOut", MB_OK);
    return 0;
}
