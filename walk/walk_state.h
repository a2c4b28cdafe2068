// State of the walk tool between messages: the setup dialog's remembered choices, the walk's
// handles and identifiers, the latest reply, and the collected results with their windows.
// One thread, one copy per process.
#pragma once

#include "common/reply_timer.h"
#include "common/winsnmp.h"
#include "database/local_database.h"
#include "platform/windows.h"
#include "walk/walk_settings.h"

#include <string>
#include <vector>

constexpr LPCSTR kWalkToolName = "KV_WALK";

// Session notification of the walk tool (WM_USER + 1000).
constexpr UINT kWalkNotifyMessage = WM_USER + 1000;

// Menu commands.
constexpr UINT IDM_ABOUT = 100;
constexpr UINT IDM_COMMUNITY = 101;
constexpr UINT IDM_SAVE_AS = 102;
constexpr UINT IDM_SNAPSHOT = 104;
constexpr UINT IDM_HELP = 105;
constexpr UINT IDM_EXIT = 106;
constexpr UINT IDM_OID = 110;
constexpr UINT IDM_ADDRESS = 112;
constexpr int IDI_WALK = 106;

// Controls of the MIB Walk Setup dialog.
constexpr int IDC_START_OID = 1001;
constexpr int IDC_AGENT = 1002;
constexpr int IDC_END_OID = 1003;
constexpr int IDC_COMMUNITY = 1005;

// Child windows of the main window.
constexpr int kResultsWindowId = 1;
constexpr int kStatusLineId = 2;
constexpr int kStatusLineWidth = 180;
constexpr int kStatusLineHeight = 30;

// The walk time-out: timer 1 of the main window, armed after every request.
constexpr UINT kWalkTimerId = 1;
constexpr std::uint64_t kWalkTimeoutMs = 5000;

constexpr int kAgentTextSize = kv::database::kAgentNameSize;
constexpr int kCommunityTextSize = 256;
constexpr int kNameTextSize = 256;
constexpr int kWorkTextSize = 256;

// Room the results are given at start-up: the default limit's text without growing.
constexpr std::size_t kResultsReserve = 65536;

// Bounds of a walk whose names "MIB Variables" does not list: the whole MIB.
constexpr LPCSTR kDefaultStartOid = "0.0";
constexpr LPCSTR kDefaultEndOid = "9.9";

// The chosen path of "Save as...". Absolute paths on Linux often exceed the 127 characters a
// DOS name had, so the buffer is sized for a full path.
constexpr int kSaveFileNameSize = 1024;

struct WalkState {
    // Positions last read from the four combo boxes (-1: none was selected).
    LONG agentIndex = 0;
    LONG communityIndex = 0;
    LONG startIndex = 0;
    LONG endIndex = 0;

    // The settings of the last OK.
    WalkSettings settings;

    // Texts of the last OK; the work text also holds the texts of boxes and the status line.
    char agentText[kAgentTextSize] = {};
    char communityText[kCommunityTextSize] = {};
    char nameText[kNameTextSize] = {};
    char workText[kWorkTextSize] = {};
    // The status line's text of the reply being handled, until it is shown.
    char statusText[kWorkTextSize] = {};
    bool statusPending = false;

    // Manager entity "MyApp" for the tool's life; agent and community of the walk, made anew
    // at every OK. contextOctets points at communityText.
    HSNMP_ENTITY managerEntity = 0;
    HSNMP_ENTITY agentEntity = 0;
    HSNMP_CONTEXT context = 0;
    smiOCTETS contextOctets{};

    // The walk's range: the identifier the next reply must exceed and the last one that still
    // belongs to the walk. Both stay held until replaced, so a late reply to the current
    // request can still be checked; released at the next OK, by EndWalk and at shutdown.
    smiOID previousOid{};
    smiOID endOid{};

    // The request being built or the reply being handled, and the latest reply's binding.
    HSNMP_PDU pdu = 0;
    HSNMP_VBL list = 0;
    smiOID receivedOid{};
    smiVALUE receivedValue{};
    // Id of the latest request the tool sent, never reset, so that no two requests of the
    // tool's life share one and a late reply of an earlier walk cannot pass for the current
    // walk's. Apart from it, the count of the current walk's requests (0 from OK until its
    // first is sent), which the status line and the time-out box show.
    smiINT32 requestId = 0;
    LONG requestCount = 0;
    // Variables a get-bulk request of the walk asks for; 0: the walk goes by get-next. Halved
    // after every reply that was too big, down to 0.
    smiINT repetitions = 0;

    // Walk time-out (timer 1), running while a request waits for its reply.
    ReplyTimer timeout;

    // Collected result text, and where each of its lines starts (a value's text may hold
    // CR LF of its own, so the lines cannot be found again by their ends).
    std::string results;
    std::vector<std::size_t> lineStarts;
    HWND resultsWindow = 0;
    HWND statusLine = 0;
    char saveFileName[kSaveFileNameSize] = {};
};

extern WalkState gWalk;
