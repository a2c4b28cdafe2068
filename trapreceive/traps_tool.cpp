// The trap receiver on the tool frame: its start (the report buffer before the window shows,
// then WinSNMP in untranslated SNMPv1 mode, the session and its registration for every trap), its menu commands and check
// marks, keep on top, and the pacing of what a trap brings to the screen.
#include "trapreceive/traps_tool.h"

#include "common/tool_frame.h"

TrapsState gTraps;

namespace {

// The report buffer, allocated once the main window exists and before it is shown.
bool allocateReportBuffer()
{
    gTraps.reportBuffer = static_cast<char *>(GlobalAllocPtr(GHND, kReportBufferSize));
    if (!gTraps.reportBuffer) {
        MessageBox(GetFocus(), "FAILURE", "GlobalAllocPtr", MB_OK);
        return false;
    }
    return true;
}

// Starts WinSNMP and registers the session for every trap, from any agent, for any manager
// address and community.
bool startTrapReception()
{
    smiUINT32 major = 0, minor = 0, level = 0, translateMode = 0, retransmitMode = 0;
    if (SnmpStartup(&major, &minor, &level, &translateMode, &retransmitMode) == SNMPAPI_FAILURE) {
        ReportWinSnmpError("SnmpStartup", 0);
        return false;
    }
    gFrame.winSnmpStarted = true;
    if (translateMode != SNMPAPI_UNTRANSLATED_V1 && SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) == SNMPAPI_FAILURE) {
        ReportWinSnmpError("SnmpSetTranslateMode", 0);
        return false;
    }
    gFrame.session = SnmpOpen(gFrame.mainWindow, kTrapsNotifyMessage);
    if (gFrame.session == 0) {
        ReportWinSnmpError("SnmpOpen", 0);
        return false;
    }
    if (SnmpRegister(gFrame.session, 0, 0, 0, nullptr, SNMPAPI_ON) == SNMPAPI_FAILURE) {
        ReportWinSnmpError("SnmpRegister", gFrame.session);
        return false;
    }
    return true;
}

void checkMenuItems(HMENU menu)
{
    CheckMenuItem(menu, IDM_LOG, gTraps.logOn ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(menu, IDM_KEEP_ON_TOP, gTraps.keepOnTop ? MF_CHECKED : MF_UNCHECKED);
}

bool runTrapsCommand(UINT command, LPARAM)
{
    switch (command) {
    case IDM_LOG:
        if (!SetTrapLog(!gTraps.logOn, gFrame.mainWindow))
            gTraps.logOn = false;
        return true;
    case IDM_RECEIVE_TRAPS:
        DialogBox(gFrame.instance, "TRAP_DIALOG", gFrame.mainWindow, TRAPDIALOG);
        return true;
    case IDM_KEEP_ON_TOP:
        SetKeepOnTop(!gTraps.keepOnTop);
        return true;
    default:
        return false;
    }
}

void stopRefreshTimer()
{
    if (!gTraps.refreshTimerRunning)
        return;
    KillTimer(gFrame.mainWindow, kRefreshTimerId);
    gTraps.refreshTimerRunning = false;
}

void refreshNow()
{
    stopRefreshTimer();
    if (!gTraps.refreshDue)
        return; // nothing came since the last refresh, or the dialog opened after it came
    gTraps.refreshDue = false;
    gTraps.lastRefreshTick = GetTickCount();
    if (gTraps.dialog != 0 && IsWindow(gTraps.dialog))
        RefreshTrapDialog(gTraps.dialog);
    InvalidateRect(gFrame.mainWindow, nullptr, TRUE);
    UpdateWindow(gFrame.mainWindow);
}

LRESULT onTimer(WPARAM timerId, LPARAM)
{
    if (timerId == kRefreshTimerId)
        refreshNow();
    return 0;
}

} // namespace

void ShowLatestTrap()
{
    gTraps.refreshDue = true;
    if (GetTickCount() - gTraps.lastRefreshTick >= kRefreshIntervalMs) {
        refreshNow();
        return;
    }
    if (!gTraps.refreshTimerRunning && SetTimer(gFrame.mainWindow, kRefreshTimerId, kRefreshIntervalMs, nullptr))
        gTraps.refreshTimerRunning = true;
    // Without a timer the trap shows with the next one that comes after the interval.
}

void SetKeepOnTop(bool onTop)
{
    gTraps.keepOnTop = onTop;
    SetWindowPos(gFrame.mainWindow, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

namespace {

const ToolFrame kTrapsFrame = {
    .toolName = gTraps.className,
    .windowTitle = gTraps.title,
    .icon = MAKEINTRESOURCE(IDI_TRAPS),
    .helpPage = "traps",
    .notifyMessage = kTrapsNotifyMessage,
    .aboutCommand = IDM_ABOUT,
    .helpCommand = IDM_HELP,
    .exitCommand = IDM_EXIT,
    // No address, string or OID commands, and no dialog of the frame's: "&Receive Traps..."
    // opens TRAP_DIALOG itself.
    .addressCommand = 0,
    .stringCommand = 0,
    .oidCommand = 0,
    .dialogTemplate = nullptr,
    .dialogProc = nullptr,
    .prepareWindow = allocateReportBuffer,
    .startWinSnmp = startTrapReception,
    .onNotify = ReceiveTrap,
    .onTimer = onTimer,
    .onInitMenu = checkMenuItems,
    .onCommand = runTrapsCommand,
    .onMessage = nullptr,
    .beforeShutdown = stopRefreshTimer,
};

} // namespace

int TrapsWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd)
{
    LoadString(instance, IDS_CLASS_NAME, gTraps.className, kClassNameSize);
    LoadString(instance, IDS_TITLE, gTraps.title, kTitleSize);
    UseToolFrame(kTrapsFrame);
    return WinMain(instance, previous, commandLine, showCmd);
}
