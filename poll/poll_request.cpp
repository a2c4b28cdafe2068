// The polling cycle: the handles of one run made once at Start, one get request a tick with
// the next request id, the replies (accepted only when newer than every one accepted before)
// shown in their rows and counted, and the release of the run's handles when it ends.
#include "poll/poll_tool.h"

#include "common/received_reply.h"
#include "common/tool_frame.h"
#include "common/value_text.h"
#include "database/local_database.h"
#include "util/kv_util.h"

#include <algorithm>

namespace {

constexpr AddressingCallNames kPollAddressingNames = {
    .destination = "SnmpStrToEntity(hDst)",
    .source = "SnmpStrToEntity(hSrc)",
};

// The dialog while it is open; 0 once it has closed (late replies then write nowhere).
HWND openDialog()
{
    return gPoll.dialog != 0 && IsWindow(gPoll.dialog) ? gPoll.dialog : 0;
}

void report(LPCSTR callName)
{
    ReportWinSnmpError(callName, gFrame.session);
}

// Every failure while polling stops the poll timer before it is shown, so that no further
// request goes out while the box waits.
void stopAndReport(LPCSTR callName)
{
    StopPollTimer();
    ReportWinSnmpError(callName, gFrame.session);
}

// The same with the task's last error (reading the reply's bindings).
void stopAndReportTaskError(LPCSTR callName)
{
    StopPollTimer();
    ReportWinSnmpError(callName, 0);
}

bool buildBindings()
{
    smiVALUE nullValue = NullRequestValue();
    for (DWORD i = 0; i < gPoll.rows.count; ++i) {
        if (!AddRequestOid(gPoll.request, VariableOidText(gPoll.rows.name[i], kv::database::kDefaultGetVariable),
                           report) ||
            !AddRequestBinding(gPoll.request, gFrame.session, nullValue, report))
            return false;
    }
    return true;
}

} // namespace

BOOL PreparePollRequest()
{
    std::uint64_t policyTimeoutMs = 0; // the poll frequency, not the agent's time-out, paces the requests
    if (!MakeRequestAddressing(gPoll.request, gFrame.session, gPoll.agentText, gPoll.communityText,
                               gPoll.contextDescriptor, policyTimeoutMs, report, kPollAddressingNames) ||
        !buildBindings())
        return FALSE; // the caller releases what was made

    gPoll.runFirstRequestId = gPoll.requestId + 1;
    gPoll.polls.reset();
    gPoll.replies.reset();
    gPoll.polls.show(openDialog(), IDC_POLLS);
    gPoll.replies.show(openDialog(), IDC_REPLIES);
    return TRUE;
}

BOOL SendPoll()
{
    ++gPoll.requestId;
    if (!SendRequestPdu(gPoll.request, gFrame.session, SNMP_PDU_GET, gPoll.requestId, stopAndReport)) {
        gPoll.request.releasePdu();
        return FALSE;
    }
    gPoll.polls.advance();
    gPoll.polls.show(openDialog(), IDC_POLLS);
    return gPoll.request.releasePdu() != SNMPAPI_FAILURE;
}

LRESULT OnPollTimer(WPARAM, LPARAM)
{
    // A tick can only come from the running timer of a run, but a box shown while Start
    // prepares the run lets one through before the run exists: it sends nothing.
    if (!gPoll.polling)
        return 0;
    return SendPoll() ? 1 : 0;
}

DWORD ReceivePollReply(PollReplyOutcome &outcome)
{
    outcome = PollReplyOutcome::Failed;
    ReceivedReply reply;
    if (!ReceiveReply(gFrame.session, reply, stopAndReport))
        return 0;
    // A late answer to a request of an earlier run is none of this run's business, whatever
    // it says: its variables may not be the rows shown now.
    if (reply.requestId < gPoll.runFirstRequestId) {
        reply.release();
        outcome = PollReplyOutcome::Refused;
        return 0;
    }
    if (reply.type != SNMP_PDU_RESPONSE) {
        // An agent that answers with another PDU would do so at every tick: polling ends
        // after one box rather than piling up a box a tick.
        StopPollTimer();
        MessageBox(gFrame.mainWindow, "Received Pdu type is not a response one", "SNMP_ERROR", MB_OK);
        reply.release();
        return 0;
    }
    if (reply.errorStatus != 0) {
        StopPollTimer();
        KVSNMPERRMESSAGE(gFrame.mainWindow, LOWORD(reply.errorStatus), static_cast<short>(LOWORD(reply.errorIndex)));
        reply.release();
        return 0;
    }
    // Several requests may be outstanding and their replies come back in any order: one older
    // than a reply already shown is dropped.
    if (reply.requestId <= gPoll.highestReplyId) {
        reply.release();
        outcome = PollReplyOutcome::Refused;
        return 0;
    }
    gPoll.highestReplyId = reply.requestId;

    const DWORD count = ReadReplyValues(reply, gPoll.replyValues, kRowCount, stopAndReportTaskError);
    if (count == 0)
        return 0; // reported; ReadReplyValues released the reply
    reply.release();
    outcome = PollReplyOutcome::Accepted;
    return count;
}

LRESULT ShowPollReply(WPARAM, LPARAM)
{
    PollReplyOutcome outcome;
    const DWORD count = ReceivePollReply(outcome);
    if (outcome == PollReplyOutcome::Failed) {
        StopPolling();
        return 1;
    }
    if (outcome == PollReplyOutcome::Refused)
        return 0;

    const DWORD shown = std::min<DWORD>(count, kRowCount);
    // Stop freezes the graph: only a running poll draws.
    if (gPoll.polling)
        DrawPollReply(gPoll.replyValues, shown, GetTickCount());
    RecordPollReply(gPoll.replyValues, shown);
    for (DWORD i = 0; i < shown; ++i)
        FormatValueText(&gPoll.replyValues[i], gPoll.valueText[gPoll.rows.row[i]], kValueTextSize);
    // Rows the reply did not reach keep their earlier text.
    if (HWND dialog = openDialog())
        for (int row = 0; row < kRowCount; ++row)
            SetDlgItemText(dialog, kRowValue[row], gPoll.valueText[row]);
    ReleaseReplyValues(gPoll.replyValues, shown);

    gPoll.replies.advance();
    gPoll.replies.show(openDialog(), IDC_REPLIES);
    return 0;
}

void StopPolling()
{
    StopPollTimer();
    ReleasePollRequest();
    if (HWND dialog = openDialog())
        SetDlgItemText(dialog, IDC_START, "Start");
    gPoll.polling = false;
}

void ReleasePollRequest()
{
    // RequestHandles releases only what is set and clears each handle, so a second release
    // (a failure after StopPolling) finds nothing left.
    gPoll.request.release();
}
