// The status checker's start, its main window procedure and its end: WinSNMP started for as
// long as the window is open, the library's table usage read and painted four times a second,
// and the window's place and options kept in KV_STATE.INI.
#include "status/state_settings.h"
#include "status/status_lines.h"
#include "status/status_state.h"

#include "util/kv_util.h"

#include <cstring>

StatusCheckerState gState;

namespace {

constexpr LPCSTR kHelpFile = "KV_WSNMP.HLP";

// SWP_NOMOVE and SWP_NOSIZE make the call ignore the four zeros, so just the stacking order
// changes; SWP_NOACTIVATE leaves the focus where it is.
void placeAboveOthers(HWND hwnd, BOOL onTop)
{
    SetWindowPos(hwnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL InitApplication(HINSTANCE instance)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_STATE));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // A window class accepts a system colour index plus one in place of a brush handle.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
    // One string names both the menu and the class, so WinMain must load it before this runs.
    wc.lpszMenuName = gState.className;
    wc.lpszClassName = gState.className;
    return RegisterClass(&wc) != 0;
}

// A failure is shown in a box but not passed on: the window stays open, and winSnmpStarted stays
// false for end() to see.
void startWinSnmp()
{
    smiUINT32 major = 0, minor = 0, level = 0, translateMode = 0, retransmitMode = 0;
    const SNMPAPI_STATUS result = SnmpStartup(&major, &minor, &level, &translateMode, &retransmitMode);
    if (result != SNMPAPI_FAILURE) {
        gState.winSnmpStarted = true;
        return;
    }
    char text[256];
    wsprintf(text, "Ret= %lu,Maj= %lu,Min= %lu, Lev= %lu,Xlate= %lu, ReXmit= %lu\n",
             static_cast<unsigned long>(result), static_cast<unsigned long>(major),
             static_cast<unsigned long>(minor), static_cast<unsigned long>(level),
             static_cast<unsigned long>(translateMode), static_cast<unsigned long>(retransmitMode));
    MessageBox(gState.window, text, "SnmpStartup", MB_OK);
}

// Gives FALSE just when the window could not be created. A failed SnmpStartup or SetTimer is
// reported in a box and the program goes on.
BOOL InitInstance(HINSTANCE instance, int showCmd)
{
    gState.instance = instance;
    const StateSettings settings = ReadStateSettings();
    gState.window = CreateWindow(gState.className, gState.title, WS_OVERLAPPEDWINDOW, settings.left, settings.top,
                                 settings.width, settings.length, 0, 0, instance, nullptr);
    if (gState.window == 0)
        return FALSE;

    gState.menu = GetMenu(gState.window);
    gState.keepOnTop = settings.onTop;
    if (gState.keepOnTop) {
        placeAboveOthers(gState.window, TRUE);
        CheckMenuItem(gState.menu, IDM_KEEPONTOP, MF_CHECKED);
    }
    gState.saveSettings = settings.saveSettings;
    CheckMenuItem(gState.menu, IDM_SAVESETTINGS, gState.saveSettings ? MF_CHECKED : MF_UNCHECKED);

    ShowWindow(gState.window, showCmd);
    // Paints before WinSNMP is started, so the first contents are rows of zeros, and a failure box
    // appears over a finished window.
    UpdateWindow(gState.window);

    startWinSnmp();
    // Without a timer the window still opens; it shows its first contents for good.
    if (SetTimer(gState.window, kRefreshTimerId, kRefreshMs, nullptr) == 0)
        MessageBox(gState.window, "No Timer Available", "Huh?", MB_OK);
    return TRUE;
}

// The background has to be erased because paint() draws transparent text; without that, new digits
// would land on top of the old ones.
void refresh(HWND hwnd)
{
    KVWSNMPGETSTATUS(&gState.status);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

// BeginPaint also marks the window as painted; without it WM_PAINT would keep coming back.
void paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(hwnd, &ps);
    SetBkMode(hdc, TRANSPARENT);
    // The rows are aligned with blanks, which line up just in a fixed-pitch font. A stock object
    // needs no deletion.
    SelectObject(hdc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC metrics{};
    GetTextMetrics(hdc, &metrics);
    // Row i starts at i times this height: at 16 pixels, row 3 is drawn at y = 48.
    gState.lineHeight = metrics.tmHeight + metrics.tmExternalLeading;

    char lines[kStatusLineCount][kStatusLineSize];
    FormatStatusLines(gState.status, lines);
    for (int i = 0; i < kStatusLineCount; ++i)
        TextOut(hdc, 0, i * gState.lineHeight, lines[i], static_cast<int>(std::strlen(lines[i])));
    EndPaint(hwnd, &ps);
}

void toggleKeepOnTop(HWND hwnd)
{
    gState.keepOnTop = !gState.keepOnTop;
    CheckMenuItem(gState.menu, IDM_KEEPONTOP, gState.keepOnTop ? MF_CHECKED : MF_UNCHECKED);
    placeAboveOthers(hwnd, gState.keepOnTop);
}

// Stored at once, because end() writes nothing when the option is off and so could not record that
// it was turned off.
void toggleSaveSettings()
{
    gState.saveSettings = !gState.saveSettings;
    CheckMenuItem(gState.menu, IDM_SAVESETTINGS, gState.saveSettings ? MF_CHECKED : MF_UNCHECKED);
    WriteSaveSettings(gState.saveSettings);
}

// A start that failed owes no cleanup; its box has said so already.
void end(HWND hwnd)
{
    if (gState.winSnmpStarted) {
        const SNMPAPI_STATUS result = SnmpCleanup();
        gState.winSnmpStarted = false;
        if (result == SNMPAPI_FAILURE) {
            char text[64];
            wsprintf(text, "Cleanup = %lu", static_cast<unsigned long>(result));
            MessageBox(hwnd, text, "SnmpCleanup", MB_OK);
        }
    }
    if (gState.saveSettings) {
        // The window still exists while WM_DESTROY is handled, so its rectangle can be read here.
        RECT window{};
        GetWindowRect(hwnd, &window);
        WriteWindowSettings(window, gState.keepOnTop);
    }
    // Ends the message loop in WinMain with exit code 0.
    PostQuitMessage(0);
}

// False means the command is not one of the menu's, and the window procedure then hands the
// message to DefWindowProc.
bool runCommand(HWND hwnd, UINT command)
{
    switch (command) {
    case IDM_ABOUT:
        KVABOUT(hwnd, gState.className);
        return true;
    case IDM_KEEPONTOP:
        toggleKeepOnTop(hwnd);
        return true;
    case IDM_SAVESETTINGS:
        toggleSaveSettings();
        return true;
    case IDM_HELP:
        WinHelp(hwnd, kHelpFile, HELP_CONTENTS, 0);
        return true;
    case IDM_EXIT:
        // WM_CLOSE has no case of its own: DefWindowProc destroys the window, and the WM_DESTROY
        // that follows runs end().
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int showCmd)
{
    LoadString(instance, IDS_CLASSNAME, gState.className, kClassNameSize);
    // The class is registered just when there is no previous instance. A failed start also returns
    // 0, after the function concerned has given up.
    if (previous == 0 && !InitApplication(instance))
        return 0;
    LoadString(instance, IDS_TITLE, gState.title, kTitleSize);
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
    switch (message) {
    case WM_TIMER:
        if (wParam == kRefreshTimerId)
            refresh(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_COMMAND:
        if (runCommand(hwnd, LOWORD(wParam)))
            return 0;
        break;
    case WM_KEYDOWN:
        if (wParam != VK_F1)
            break;
        WinHelp(hwnd, kHelpFile, HELP_KEY, reinterpret_cast<std::uintptr_t>("state"));
        return 0;
    case WM_DESTROY:
        end(hwnd);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
