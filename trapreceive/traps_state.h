// State of the trap receiver between messages: the names from its string table, the open
// dialog, the flags, the trap count, the latest decoded trap, the dialog's refresh pacing and
// the trap log. One thread, one copy per process.
#pragma once

#include "trapreceive/trap_decoding.h"

#include "platform/windows.h"

#include <cstddef>

// The module name; the class name and title come from its string table (both the same).
constexpr LPCSTR kTrapsModuleName = "KV_TRAPS";
constexpr UINT IDS_CLASS_NAME = 1;
constexpr UINT IDS_TITLE = 2;
constexpr int kClassNameSize = 12;
constexpr int kTitleSize = 64;

// Session notification of the trap receiver (WM_USER + 1).
constexpr UINT kTrapsNotifyMessage = WM_USER + 1;

// Menu commands.
constexpr UINT IDM_ABOUT = 40001;
constexpr UINT IDM_EXIT = 40003;
constexpr UINT IDM_KEEP_ON_TOP = 40005;
constexpr UINT IDM_LOG = 40010;
constexpr UINT IDM_RECEIVE_TRAPS = 40015;
constexpr UINT IDM_HELP = 40016;
constexpr int IDI_TRAPS = 106;

// Controls of the Trap Information dialog.
constexpr int IDC_REQUEST_ID = 1005;
constexpr int IDC_SOURCE_NUMBER = 1006;
constexpr int IDC_DESTINATION_NUMBER = 1007;
constexpr int IDC_CONTEXT_NUMBER = 1008;
constexpr int IDC_SOURCE_ADDRESS = 1011;
constexpr int IDC_DESTINATION_ADDRESS = 1012;
constexpr int IDC_UPTIME_TICKS = 1013;
constexpr int IDC_UPTIME_TEXT = 1014;
constexpr int IDC_COMMUNITY = 1019;
constexpr int IDC_VARIABLES = 1026;
constexpr int IDC_VARIABLE_VALUE = 1028;
constexpr int IDC_ENTERPRISE_NUMBER = 1030;
constexpr int IDC_ENTERPRISE_NAME = 1031;
constexpr int IDC_TRAP_OID = 1032;
constexpr int IDC_TRAP_COUNT = 1033;
constexpr int IDC_TRAP_NAME = 1034;
constexpr int IDC_LOG = 1039;
constexpr int IDC_KEEP_ON_TOP = 1041;

// The dialog and the main window are brought up to date at most once in this time, however
// fast traps come; the timer shows the latest trap when none follows it.
constexpr UINT kRefreshTimerId = 1;
constexpr DWORD kRefreshIntervalMs = 40;

// The report buffer and the longest path a log file name may have.
constexpr std::size_t kReportBufferSize = 65536;
constexpr int kLogFileNameSize = 1024;

struct TrapsState {
    // Class name and window title, from the string table.
    char className[kClassNameSize] = {};
    char title[kTitleSize] = {};

    // The open Trap Information dialog, 0 while it is closed.
    HWND dialog = 0;
    // Flags the menu ticks and the dialog's check boxes show.
    bool logOn = false;
    bool keepOnTop = false;

    // Traps decoded completely since start, and the latest of them.
    DWORD trapCount = 0;
    TrapRecord record = {};

    // Refresh pacing: a decoded trap not shown yet, the timer that will show it, and when the
    // dialog was last brought up to date.
    bool refreshDue = false;
    bool refreshTimerRunning = false;
    DWORD lastRefreshTick = 0;

    // The trap log: the report buffer (64 KB for the receiver's life), the open file and its
    // name.
    char *reportBuffer = nullptr;
    HFILE logFile = HFILE_ERROR;
    char logFileName[kLogFileNameSize] = {};
};

extern TrapsState gTraps;
