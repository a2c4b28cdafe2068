// The poll tool on the tool frame: its frame values, its start of WinSNMP, and the messages it
// handles beyond the frame's own (the poll timer and the reply notification). It has no
// "&Log..." item and no WM_INITMENU handling.
#include "poll/poll_tool.h"

#include "common/tool_frame.h"

#include <cstring>

PollToolState gPoll;

bool StartPollWinSnmp()
{
    // The start is not checked: a library that did not start fails the first call that needs
    // it, and that failure is reported (SnmpSetTranslateMode below, or the preparation at Start).
    smiUINT32 major = 0, minor = 0, level = 0, translateMode = SNMPAPI_TRANSLATED, retransmitMode = 0;
    gFrame.winSnmpStarted = SnmpStartup(&major, &minor, &level, &translateMode, &retransmitMode) != SNMPAPI_FAILURE;
    if (translateMode != SNMPAPI_UNTRANSLATED_V1 && SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) == SNMPAPI_FAILURE)
        ReportWinSnmpError("SnmpSetTranslateMode", gFrame.session);
    std::strcpy(gPoll.communityText, "qorvin");
    gFrame.session = SnmpOpen(gFrame.mainWindow, kPollNotifyMessage);
    return true; // once the main window exists, the tool runs
}

void StopPollTimer()
{
    KillTimer(gFrame.mainWindow, kPollTimerId);
}

const ToolFrame kPollFrame = {
    .toolName = kPollToolName,
    .icon = MAKEINTRESOURCE(IDI_POLL),
    .notifyMessage = kPollNotifyMessage,
    .aboutCommand = IDM_ABOUT,
    .helpCommand = IDM_HELP,
    .exitCommand = IDM_EXIT,
    .addressCommand = IDM_ADDRESS,
    .stringCommand = IDM_COMMUNITY,
    .oidCommand = IDM_OID,
    .dialogTemplate = "GETOID",
    .dialogProc = GETOID,
    .startWinSnmp = StartPollWinSnmp,
    .onNotify = ShowPollReply,
    .onTimer = OnPollTimer,
    .beforeShutdown = StopPollTimer, // unconditionally: the tool keeps no timer flag
    // fields left out are null
};
