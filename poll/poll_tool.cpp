// The poll tool on the tool frame: its frame values, its start of WinSNMP, and the messages it
// handles beyond the frame's own (the poll timer, the reply notification, the graph that fills
// the main window and the "Record to CSV..." item with its check mark).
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

namespace {

// Exit: the timer stops and the recording's file is closed.
void shutDownPolling()
{
    StopPollTimer();
    StopRecording();
}

void checkRecordItem(HMENU menu)
{
    CheckMenuItem(menu, IDM_RECORD, IsRecording() ? MF_CHECKED : MF_UNCHECKED);
}

bool pollCommand(UINT command, LPARAM)
{
    if (command != IDM_RECORD)
        return false;
    ToggleRecording(gFrame.mainWindow);
    return true;
}

// The main window's client area is the graph.
bool pollWindowMessage(HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT &result)
{
    switch (message) {
    case WM_CREATE:
        CreatePollGraph(hwnd, gFrame.instance);
        result = 0;
        return true;
    case WM_SIZE:
        SizePollGraph(LOWORD(lParam), HIWORD(lParam));
        result = 0;
        return true;
    default:
        return false;
    }
}

} // namespace

const ToolFrame kPollFrame = {
    .toolName = kPollToolName,
    .icon = MAKEINTRESOURCE(IDI_POLL),
    .helpPage = "poll",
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
    .onInitMenu = checkRecordItem,
    .onCommand = pollCommand,
    .onMessage = pollWindowMessage,
    .beforeShutdown = shutDownPolling, // the timer unconditionally: the tool keeps no timer flag
    // fields left out are null
};
