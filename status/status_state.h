// State of the status checker between messages: its strings, window and options, and the
// library's table usage last read. The ids of its menu, strings, icon and timer.
#pragma once

#include "common/winsnmp.h"
#include "platform/windows.h"

// Menu commands.
constexpr UINT IDM_ABOUT = 40001;
constexpr UINT IDM_KEEPONTOP = 40003;
constexpr UINT IDM_SAVESETTINGS = 40004;
constexpr UINT IDM_HELP = 40006;
constexpr UINT IDM_EXIT = 40007;

constexpr int IDI_STATE = 104;

// String table: the class and menu name, and the window title, with their buffer sizes.
constexpr UINT IDS_CLASSNAME = 1;
constexpr UINT IDS_TITLE = 2;
constexpr int kClassNameSize = 9;
constexpr int kTitleSize = 65;

constexpr UINT kRefreshTimerId = 1;
constexpr UINT kRefreshMs = 250;

struct StatusCheckerState {
    // Program and window.
    HINSTANCE instance = 0;
    HWND window = 0;
    HMENU menu = 0;
    char className[kClassNameSize] = {};
    char title[kTitleSize] = {};
    // Options, shown as the check marks of the File menu.
    BOOL keepOnTop = FALSE;
    BOOL saveSettings = FALSE;
    // SnmpStartup succeeded, so the end owes an SnmpCleanup.
    bool winSnmpStarted = false;
    // What the last timer tick read; zero until the first tick.
    KvWSnmpStatus status = {};
    // Painting: one line of the fixed-pitch font with its external leading.
    int lineHeight = 0;
};

extern StatusCheckerState gState;

// The module's resources: menu "KV_STATE", strings 1 and 2, icon 104.
extern const KvModuleResources kStateResources;

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd);
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
