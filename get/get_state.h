// State of the get tool between messages: the dialog's remembered choices, the texts of the
// last "Get", the reply timer and the response log. One thread, one copy per process.
#pragma once

#include "common/chosen_rows.h"
#include "common/reply_timer.h"
#include "common/request_handles.h"
#include "common/winsnmp.h"
#include "database/local_database.h"
#include "platform/windows.h"

#include <cstdint>

constexpr LPCSTR kGetToolName = "KV_GET";

// Session notification of the get tool (WM_USER + 100).
constexpr UINT kGetNotifyMessage = WM_USER + 100;

// Menu commands.
constexpr UINT IDM_ABOUT = 100;
constexpr UINT IDM_COMMUNITY = 101;
constexpr UINT IDM_HELP = 103;
constexpr UINT IDM_LOG = 104;
constexpr UINT IDM_OID = 110;
constexpr UINT IDM_ADDRESS = 112;
constexpr UINT IDM_EXIT = 40003;
constexpr int IDI_GET = 106;

// Controls of the Object Selection dialog.
constexpr int IDC_AGENT = 1006;
constexpr int IDC_COMMUNITY = 1007;
constexpr int IDC_LOG = 1039;
constexpr int kRowCount = kRequestRowCount;
constexpr int kRowCombo[kRowCount] = {1001, 1009, 1011, 1013, 1014};
constexpr int kRowValue[kRowCount] = {1008, 1010, 1012, 1000, 1015};

constexpr UINT kReplyTimerId = 1;

constexpr int kAgentTextSize = kv::database::kAgentNameSize;
constexpr int kCommunityTextSize = 256;

struct GetToolState {
    // Dialog: open while nonzero; the reply handling writes into its fields.
    HWND dialog = 0;
    // Positions last chosen in the sorted lists (-1: none).
    LONG agentIndex = 0;
    LONG communityIndex = 0;
    LONG rowIndex[kRowCount] = {-1, -1, -1, -1, -1};

    // The last "Get": agent and community names, and the chosen variables.
    char agentText[kAgentTextSize] = {};
    char communityText[kCommunityTextSize] = {};
    ChosenRows rows;

    // The latest Get's request id (0 before the first); only its reply is taken.
    smiINT32 requestId = 0;

    // Reply timer (timer 1 of the main window), running while a request is outstanding.
    ReplyTimer replyTimer;

    // The reply's values, filled by ReceiveGetResponse, shown and released by ShowGetResponse.
    smiVALUE valueSlot[kRowCount] = {};

    // Response log.
    bool logOn = false;
    HFILE logFile = HFILE_ERROR;
};

extern GetToolState gGet;
