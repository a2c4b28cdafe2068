#include "common/tool_frame.h"

#include "common/first_run.h"

#include "util/kv_util.h"

ToolFrameState gFrame;

namespace {

const ToolFrame *gTool = nullptr;

// The kit's help set; Help > Contents opens it at its contents page, F1 at the tool's page.
constexpr LPCSTR kHelpFile = "KV_WSNMP.HLP";

} // namespace

void ShowHelpSection(HWND window, LPCSTR key)
{
    WinHelp(window, kHelpFile, HELP_KEY, reinterpret_cast<std::uintptr_t>(key));
}

namespace {

LPCSTR windowTitle()
{
    return gTool->windowTitle ? gTool->windowTitle : gTool->toolName;
}

void showMainWindow(int showCmd)
{
    ShowWindow(gFrame.mainWindow, showCmd);
    UpdateWindow(gFrame.mainWindow);
}

// The tool ends before its message loop. Destroying the window runs the shutdown for what did
// start, so a WinSNMP that started is cleaned up even when the session could not be opened.
BOOL endBeforeMessageLoop()
{
    DestroyWindow(gFrame.mainWindow);
    gFrame.mainWindow = 0;
    return FALSE;
}

void openDialog(int initialField)
{
    gFrame.initialField = initialField;
    if (gTool->beforeDialog)
        gTool->beforeDialog();
    DialogBox(gFrame.instance, gTool->dialogTemplate, gFrame.mainWindow, gTool->dialogProc);
}

// The common menu commands; false when the command is not one of them.
bool runCommonCommand(HWND hwnd, UINT command)
{
    if (command == 0)
        return false;
    if (command == gTool->aboutCommand) {
        KVABOUT(hwnd, gTool->toolName);
    } else if (command == gTool->helpCommand) {
        WinHelp(hwnd, kHelpFile, HELP_CONTENTS, 0);
    } else if (command == gTool->exitCommand) {
        SendMessage(hwnd, WM_CLOSE, 0, 0);
    } else if (gTool->dialogProc && command == gTool->addressCommand) {
        openDialog(0);
    } else if (gTool->dialogProc && command == gTool->stringCommand) {
        openDialog(1);
    } else if (gTool->dialogProc && command == gTool->oidCommand) {
        openDialog(2);
    } else {
        return false;
    }
    return true;
}

// Orderly shutdown: every step runs even when an earlier one failed, so the tool always ends.
// Steps that start-up never reached (no session, WinSNMP not started) are skipped.
void shutdown()
{
    if (gTool->beforeShutdown)
        gTool->beforeShutdown();
    void (*report)(LPCSTR, HSNMP_SESSION) =
        gTool->reportShutdownFailure ? gTool->reportShutdownFailure : ReportWinSnmpError;
    if (gFrame.session != 0) {
        if (SnmpClose(gFrame.session) == SNMPAPI_FAILURE)
            report("SnmpClose", gFrame.session);
        gFrame.session = 0;
    }
    if (gFrame.winSnmpStarted) {
        if (SnmpCleanup() == SNMPAPI_FAILURE)
            report("SnmpCleanup", 0);
        gFrame.winSnmpStarted = false;
    }
    Ctl3dUnregister(gFrame.instance);
    PostQuitMessage(0);
}

} // namespace

void UseToolFrame(const ToolFrame &tool)
{
    gTool = &tool;
}

const ToolFrame &CurrentToolFrame()
{
    return *gTool;
}

void ReportWinSnmpError(LPCSTR callName, HSNMP_SESSION session)
{
    KVWINSNMPERRMESSAGE(gFrame.mainWindow, callName, LOWORD(SnmpGetLastError(session)));
}

namespace {

// SnmpStartup, SnmpSetTranslateMode(1) and SnmpOpen, each failure reported with the task's
// last error. With onlyWhenAnotherMode the mode is set only when SnmpStartup reports another.
bool startSession(bool onlyWhenAnotherMode)
{
    smiUINT32 major = 0, minor = 0, level = 0, translateMode = 0, retransmitMode = 0;
    if (SnmpStartup(&major, &minor, &level, &translateMode, &retransmitMode) == SNMPAPI_FAILURE) {
        ReportWinSnmpError("SnmpStartup", 0);
        return false;
    }
    gFrame.winSnmpStarted = true;
    if ((!onlyWhenAnotherMode || translateMode != SNMPAPI_UNTRANSLATED_V1) &&
        SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) == SNMPAPI_FAILURE) {
        ReportWinSnmpError("SnmpSetTranslateMode", 0);
        return false;
    }
    gFrame.session = SnmpOpen(gFrame.mainWindow, gTool->notifyMessage);
    if (gFrame.session == 0) {
        ReportWinSnmpError("SnmpOpen", 0);
        return false;
    }
    return true;
}

} // namespace

bool StartWinSnmpSession()
{
    return startSession(false);
}

bool StartWinSnmpSessionInV1Mode()
{
    return startSession(true);
}

bool NoWinSnmp()
{
    return true;
}

BOOL InitApplication(HINSTANCE instance)
{
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);

    WNDCLASS wc{};
    wc.style = 0;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, gTool->icon);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
    wc.lpszMenuName = gTool->toolName;
    wc.lpszClassName = gTool->toolName;
    return RegisterClass(&wc) != 0;
}

BOOL InitInstance(HINSTANCE instance, int showCmd)
{
    gFrame.instance = instance;
    gFrame.mainWindow = CreateWindow(gTool->toolName, windowTitle(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, instance, nullptr);
    if (gFrame.mainWindow == 0)
        return FALSE;
    if (gTool->prepareWindow && !gTool->prepareWindow())
        return endBeforeMessageLoop();
    // The window is on screen before WinSNMP starts, so a start-up failure has an owner;
    // a tool that sets showAfterWinSnmp shows it once its session is set up.
    if (!gTool->showAfterWinSnmp)
        showMainWindow(showCmd);

    // Before WinSNMP starts: a helper started on demand reads its settings from the database
    // the operator may now create.
    OfferSampleDatabase(gFrame.mainWindow, windowTitle());

    bool (*start)() = gTool->startWinSnmp ? gTool->startWinSnmp : StartWinSnmpSession;
    if (!start())
        return endBeforeMessageLoop();
    if (gTool->showAfterWinSnmp)
        showMainWindow(showCmd);
    return TRUE;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int showCmd)
{
    // Every process has its own class table, so previous is always 0 and every copy registers
    // its class and the 3-D controls for itself.
    if (previous == 0 && !InitApplication(instance))
        return 0;
    if (!InitInstance(instance, showCmd))
        return 0;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (gTool->notifyMessage != 0 && message == gTool->notifyMessage)
        return gTool->onNotify ? gTool->onNotify(wParam, lParam) : 0;

    switch (message) {
    case WM_DESTROY:
        shutdown();
        return 0;
    case WM_SYSCOLORCHANGE:
        Ctl3dColorChange();
        return 0;
    case WM_COMMAND: {
        UINT command = LOWORD(wParam);
        if (runCommonCommand(hwnd, command))
            return 0;
        if (gTool->onCommand && gTool->onCommand(command, lParam))
            return 0;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_TIMER:
        if (gTool->onTimer)
            return gTool->onTimer(wParam, lParam);
        return 0;
    case WM_INITMENU:
        if (gTool->onInitMenu)
            gTool->onInitMenu(GetMenu(hwnd));
        return 0;
    case WM_KEYDOWN:
        if (wParam != VK_F1)
            break;
        if (gTool->helpPage)
            ShowHelpSection(hwnd, gTool->helpPage);
        else
            WinHelp(hwnd, kHelpFile, HELP_CONTENTS, 0);
        return 0;
    default:
        break;
    }
    if (gTool->onMessage) {
        LRESULT result = 0;
        if (gTool->onMessage(hwnd, message, wParam, lParam, result))
            return result;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
