// State of the set tool between messages: the dialog's remembered choices, the texts of the
// last "Set", the outstanding request and its reply. One thread, one copy per process.
#pragma once

#include "common/reply_timer.h"
#include "common/request_handles.h"
#include "common/winsnmp.h"
#include "database/local_database.h"
#include "platform/windows.h"

constexpr LPCSTR kSetToolName = "KV_SET";

// Session notification of the set tool (WM_USER + 100).
constexpr UINT kSetNotifyMessage = WM_USER + 100;

// Menu commands.
constexpr UINT IDM_ABOUT = 100;
constexpr UINT IDM_COMMUNITY = 101;
constexpr UINT IDM_HELP = 102;
constexpr UINT IDM_EXIT = 103;
constexpr UINT IDM_OID = 110;
constexpr UINT IDM_ADDRESS = 112;
constexpr int IDI_SET = 106;

// Controls of the Object Selection dialog.
constexpr int IDC_AGENT = 1006;
constexpr int IDC_COMMUNITY = 1007;
constexpr int kRowCount = kRequestRowCount;
constexpr int kRowCombo[kRowCount] = {1001, 1009, 1011, 1013, 1014};
constexpr int kRowValue[kRowCount] = {1008, 1010, 1012, 1000, 1015};

constexpr UINT kReplyTimerId = 1;

constexpr int kAgentTextSize = kv::database::kAgentNameSize;
constexpr int kCommunityTextSize = 256;
constexpr int kRowTextSize = 256;

struct SetToolState {
    // The open dialog's "Set" button, shown pushed while a request is outstanding.
    HWND setButton = 0;
    // The dialog that sent the last request, which shows its reply; 0 once it is closed, so a
    // reopened dialog starts with its own fields.
    HWND requestDialog = 0;
    // Positions last chosen in the sorted agent and community lists (-1: none).
    LONG agentIndex = 0;
    LONG communityIndex = 0;
    // The value fields are painted as a reply (red) while set, as input (green) while clear.
    bool replyColours = false;

    // The last "Set": agent and community names; per dialog row its variable name and value
    // text; the chosen rows in row order, which are the request's bindings in that order.
    char agentText[kAgentTextSize] = {};
    char communityText[kCommunityTextSize] = "qorvin";
    char rowName[kRowCount][kRowTextSize] = {};
    char valueText[kRowCount][kRowTextSize] = {};
    int chosenRow[kRowCount] = {};
    DWORD chosenRowCount = 0;

    // The outstanding request: its request id (each request takes the next one) and the reply
    // timer (timer 1 of the main window), running while it is outstanding.
    smiINT32 requestId = 0;
    ReplyTimer replyTimer;

    // The reply's values, filled by ReceiveSetResponse, released by ShowSetResponse.
    smiVALUE valueSlot[kRowCount] = {};
};

extern SetToolState gSet;
