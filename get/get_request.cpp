// The get request and its reply: SendGetRequest builds and sends one get PDU for the chosen
// rows and starts the reply timer; the session notification receives, logs and shows the
// reply; the timer reports a missing one.
//
// Every Get carries a request id of its own, and a reply is taken only when it carries the
// latest Get's id: a reply of the latest Get is shown and logged even after its time-out box,
// while one of an earlier Get (its agent silent until a newer Get was sent) is dropped, so it
// is never shown beside the newer Get's names and never stops the newer Get's time-out.
#include "get/get_tool.h"

#include "common/received_reply.h"
#include "common/tool_frame.h"
#include "common/value_text.h"
#include "database/local_database.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kValueTextSize = 1024;

// The community handed to SnmpStrToContext.
smiOCTETS gContextDescriptor{};

void report(LPCSTR callName)
{
    ReportWinSnmpError(callName, gFrame.session);
}

// One NULL binding per chosen row, in slot order.
bool buildBindings(RequestHandles &handles)
{
    smiVALUE nullValue = NullRequestValue();
    for (DWORD i = 0; i < gGet.rows.count; ++i) {
        if (!AddRequestOid(handles, VariableOidText(gGet.rows.name[i], kv::database::kDefaultGetVariable), report) ||
            !AddRequestBinding(handles, gFrame.session, nullValue, report))
            return false;
    }
    return true;
}

// The next Get's id; ids go on for the tool's whole life and are never reset.
smiINT32 nextRequestId()
{
    return gGet.requestId == std::numeric_limits<smiINT32>::max() ? 1 : gGet.requestId + 1;
}

bool sendRequest(RequestHandles &handles)
{
    // Taken before anything is made: once this Get has shown its names in the rows, no reply
    // of an earlier Get belongs to them, even when this one fails to go out.
    gGet.requestId = nextRequestId();
    std::uint64_t timeoutMs = kTimeoutWithoutPolicyMs;
    if (!MakeRequestAddressing(handles, gFrame.session, gGet.agentText, gGet.communityText, gContextDescriptor,
                               timeoutMs, report) ||
        !buildBindings(handles) || !SendRequestPdu(handles, gFrame.session, SNMP_PDU_GET, gGet.requestId, report))
        return false;

    if (!gGet.replyTimer.start(gFrame.mainWindow, kReplyTimerId, timeoutMs)) {
        // The request has gone out; a reply that still comes is shown as usual.
        MessageBox(gFrame.mainWindow, "SetTimer", " Error", MB_OK);
        return false;
    }
    return true;
}

HWND timeoutBoxOwner()
{
    // The dialog owns the box while it is open; after "Cancel" the main window does.
    return gGet.dialog != 0 && IsWindow(gGet.dialog) ? gGet.dialog : gFrame.mainWindow;
}

} // namespace

DWORD SendGetRequest()
{
    RequestHandles handles;
    bool sent = sendRequest(handles);
    handles.release();
    return sent ? 1 : 0;
}

void StopReplyTimer()
{
    gGet.replyTimer.stop();
}

DWORD ReceiveGetResponse()
{
    ReceivedReply reply;
    if (!ReceiveReply(gFrame.session, reply, report)) {
        // Whatever the failed PDU was, the failure has been shown; the wait is over.
        StopReplyTimer();
        return 0;
    }
    if (reply.requestId != gGet.requestId) {
        reply.release(); // the reply of an earlier Get: dropped, the latest one still waits
        return 0;
    }
    StopReplyTimer();
    return ReadResponseValues(reply, gFrame.mainWindow, gGet.valueSlot, kRowCount, report);
}

LRESULT ShowGetResponse(WPARAM, LPARAM)
{
    DWORD count = ReceiveGetResponse();
    if (count == 0)
        return 0;
    if (gGet.logOn)
        WriteReplyLine(gGet.agentText);
    DWORD shown = std::min<DWORD>(count, kRowCount);
    gFrame.initialField = 2;
    // The dialog may have been closed before the reply came: the values are then still
    // received, logged and released, and simply have no field to go to.
    HWND dialog = gGet.dialog != 0 && IsWindow(gGet.dialog) ? gGet.dialog : 0;
    for (DWORD i = 0; i < shown; ++i) {
        char valueText[kValueTextSize];
        FormatValueText(&gGet.valueSlot[i], valueText, kValueTextSize);
        if (gGet.logOn)
            WriteBindingLine(gGet.rows.name[i], valueText);
        if (dialog != 0)
            SetDlgItemText(dialog, kRowValue[gGet.rows.row[i]], valueText);
    }
    ReleaseReplyValues(gGet.valueSlot, shown);
    return 0;
}

LRESULT OnReplyTimer(WPARAM, LPARAM)
{
    if (!gGet.replyTimer.expired())
        return 0;
    char text[64];
    wsprintf(text, "No Response within %d seconds.", static_cast<int>(gGet.replyTimer.timeoutMs() / 1000));
    MessageBox(timeoutBoxOwner(), text, "TimeOut", MB_OK);
    return 0;
}
