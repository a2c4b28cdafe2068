// The frame every windowed tool of the kit is built on: WinMain, the class and main window,
// the start and end of WinSNMP, the common menu commands (About, Help, Exit and the three
// commands that open the tool's dialog on a chosen field) and the orderly shutdown.
//
// A tool describes itself once in a ToolFrame table, filled with designated initializers, and
// installs it with UseToolFrame before handing WinMain to KvProgramMain. Everything particular
// to a tool comes in through the table's hooks; a field left out is null or 0, and a hook left
// null does nothing.
#pragma once

#include "common/winsnmp.h"
#include "platform/windows.h"

// Opens the kit's help at a page and section (a HELP_KEY key such as "walk#setup"), for the
// dialogs that have a section of their own (their F1).
void ShowHelpSection(HWND window, LPCSTR key);

struct ToolFrame {
    LPCSTR toolName = nullptr;    // class name, menu resource name, About text; the title when windowTitle is null
    LPCSTR windowTitle = nullptr; // null: the tool name
    LPCSTR icon = nullptr;        // icon resource, e.g. MAKEINTRESOURCE(106)
    LPCSTR helpPage = nullptr;    // the help page F1 opens (a HELP_KEY key, e.g. "get"); null: the contents

    // Session notification message passed to SnmpOpen; 0 for a tool without a session.
    UINT notifyMessage = 0;

    // Common command numbers; 0 for a command the tool's menu does not have.
    UINT aboutCommand = 0;
    UINT helpCommand = 0;
    UINT exitCommand = 0;
    UINT addressCommand = 0; // InitialField := 0, open the dialog
    UINT stringCommand = 0;  // InitialField := 1, open the dialog
    UINT oidCommand = 0;     // InitialField := 2, open the dialog

    // The tool's modal dialog, opened with the main window as owner.
    LPCSTR dialogTemplate = nullptr;
    DLGPROC dialogProc = nullptr;

    // Runs once the main window is created, before it is shown (what the tool needs before
    // it is seen, e.g. the trap receiver's report buffer); returns false when the tool must end
    // (the failure already reported). Null: nothing.
    bool (*prepareWindow)() = nullptr;
    // Starts WinSNMP after the main window is shown; returns false when the tool must end
    // (the failure already reported). Null: StartWinSnmpSession, the checked start of the
    // request tools. A tool without WinSNMP passes NoWinSnmp.
    bool (*startWinSnmp)() = nullptr;
    // The main window is shown only once startWinSnmp has run (the walk tool's and the trap
    // sender's order).
    bool showAfterWinSnmp = false;
    // Shows a failed SnmpClose or SnmpCleanup at shutdown; null: ReportWinSnmpError.
    void (*reportShutdownFailure)(LPCSTR callName, HSNMP_SESSION session) = nullptr;

    // Hooks for the tool's own messages, called from MAINWNDPROC.
    LRESULT (*onNotify)(WPARAM wParam, LPARAM lParam) = nullptr; // notifyMessage
    LRESULT (*onTimer)(WPARAM wParam, LPARAM lParam) = nullptr;  // WM_TIMER
    void (*onInitMenu)(HMENU menu) = nullptr;                     // WM_INITMENU
    // A WM_COMMAND the common table does not know; returns false to pass it to DefWindowProc.
    bool (*onCommand)(UINT command, LPARAM lParam) = nullptr;
    // Any other message (WM_PAINT, WM_SIZE, ...); returns false to pass it to DefWindowProc.
    bool (*onMessage)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) = nullptr;
    // Runs first at WM_DESTROY, before the session is closed (e.g. stopping the tool's timer).
    void (*beforeShutdown)() = nullptr;
    // Runs when a dialog command has set the initial field, before the dialog opens.
    void (*beforeDialog)() = nullptr;
};

// The running copy's frame state (one thread, one copy per process).
struct ToolFrameState {
    HINSTANCE instance = 0;
    HWND mainWindow = 0;
    HSNMP_SESSION session = 0;
    // Field of the dialog that gets the focus when it opens: 0 agent, 1 community, 2 first row.
    int initialField = 0;
    // SnmpStartup succeeded, so shutdown owes an SnmpCleanup.
    bool winSnmpStarted = false;
};

extern ToolFrameState gFrame;

// Installs the tool's table; call before KvProgramMain runs WinMain. The table must outlive
// the program.
void UseToolFrame(const ToolFrame &tool);
const ToolFrame &CurrentToolFrame();

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd);
BOOL InitApplication(HINSTANCE instance);
BOOL InitInstance(HINSTANCE instance, int showCmd);
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Standard start of the request tools: SnmpStartup, SnmpSetTranslateMode(1) and
// SnmpOpen(main window, notification), each failure reported with the task's last error.
bool StartWinSnmpSession();
// The same, but SnmpSetTranslateMode(1) is called only when SnmpStartup reports another mode.
bool StartWinSnmpSessionInV1Mode();
// For tools that use no WinSNMP at all.
bool NoWinSnmp();

// KVWINSNMPERRMESSAGE with the main window, the call name and the low 16 bits of the last
// error of the session (0: of the task).
void ReportWinSnmpError(LPCSTR callName, HSNMP_SESSION session);
