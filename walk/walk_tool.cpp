// The walk tool on the tool frame: its frame values, its session set-up, and the messages it
// handles beyond the frame's own (the reply notification, the walk time-out, Snapshot,
// "Save as...", and the creation and sizing of its results windows).
#include "walk/walk_tool.h"

#include "common/tool_frame.h"

WalkState gWalk;

namespace {

constexpr LPCSTR kManagerEntity = "MyApp";

// The walk tool takes every command of its menu itself; any other number does nothing.
bool runWalkCommand(UINT command, LPARAM)
{
    switch (command) {
    case IDM_SAVE_AS: SaveResults(); break;
    case IDM_SNAPSHOT: Snapshot(); break;
    default: break;
    }
    return true;
}

bool onWalkMessage(HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT &result)
{
    switch (message) {
    case WM_CREATE:
        // Without its results windows and block the tool could show nothing: it ends then
        // (the failure has been shown).
        result = CreateResultsWindows(hwnd) ? 0 : -1;
        return true;
    case WM_SIZE:
        SizeResultsWindow(LOWORD(lParam), HIWORD(lParam));
        result = 0;
        return true;
    default:
        return false;
    }
}

// Opening the dialog stops a running walk's time-out and empties and hides both windows.
void beforeDialog()
{
    gWalk.timeout.stop();
    HideResultsWindows();
}

} // namespace

bool StartWalkSession()
{
    // SnmpStartup's result is not tested: a library that did not start makes every later
    // call fail, and each of those failures is shown.
    smiUINT32 major = 0, minor = 0, level = 0, translateMode = SNMPAPI_TRANSLATED, retransmitMode = 0;
    gFrame.winSnmpStarted = SnmpStartup(&major, &minor, &level, &translateMode, &retransmitMode) != SNMPAPI_FAILURE;
    // Translated: the agent and community texts are names of the local database.
    if (translateMode != SNMPAPI_TRANSLATED && SnmpSetTranslateMode(SNMPAPI_TRANSLATED) == SNMPAPI_FAILURE)
        MessageBox(GetFocus(), "SNMPAPI_FAILURE", "SnmpSetTranslateMode", MB_OK);
    gFrame.session = SnmpOpen(gFrame.mainWindow, kWalkNotifyMessage);
    if (gFrame.session == 0)
        MessageBox(GetFocus(), "SNMPAPI_FAILURE", "SnmpOpen", MB_OK);
    gWalk.managerEntity = SnmpStrToEntity(gFrame.session, kManagerEntity);
    if (gWalk.managerEntity == 0)
        MessageBox(GetFocus(), "SNMPAPI_FAILURE", "SnmpStrToEntity", MB_OK);
    return true;
}

const ToolFrame kWalkFrame = {
    .toolName = kWalkToolName,
    .icon = MAKEINTRESOURCE(IDI_WALK),
    .helpPage = "walk",
    .notifyMessage = kWalkNotifyMessage,
    .aboutCommand = IDM_ABOUT,
    .helpCommand = IDM_HELP,
    .exitCommand = IDM_EXIT,
    .addressCommand = IDM_ADDRESS,
    .stringCommand = IDM_COMMUNITY,
    .oidCommand = IDM_OID,
    .dialogTemplate = "GETOID",
    .dialogProc = GETOID,
    .startWinSnmp = StartWalkSession,
    .showAfterWinSnmp = true,
    .reportShutdownFailure = ShowWalkFailure,
    .onNotify = WalkStep,
    .onTimer = OnWalkTimer,
    .onCommand = runWalkCommand,
    .onMessage = onWalkMessage,
    .beforeShutdown = ReleaseWalk,
    .beforeDialog = beforeDialog,
    // fields left out are null
};
