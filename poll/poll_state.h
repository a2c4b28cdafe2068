// State of the poll tool between messages: the dialog's remembered choices and the texts taken
// at Start, the period, the polling run (its handles, request ids, counters and the values
// of the latest reply), its graph and its recording. One thread, one copy per process.
#pragma once

#include "common/chosen_rows.h"
#include "common/request_handles.h"
#include "common/winsnmp.h"
#include "database/local_database.h"
#include "platform/windows.h"
#include "poll/poll_counter.h"
#include "poll/poll_frequency.h"
#include "poll/poll_graph.h"
#include "poll/poll_record.h"

constexpr LPCSTR kPollToolName = "KV_POLL";

// Session notification of the poll tool (WM_USER + 100).
constexpr UINT kPollNotifyMessage = WM_USER + 100;

// Menu commands.
constexpr UINT IDM_ABOUT = 100;
constexpr UINT IDM_COMMUNITY = 101;
constexpr UINT IDM_HELP = 102;
constexpr UINT IDM_EXIT = 103;
constexpr UINT IDM_RECORD = 104; // "Record to CSV...", checked while recording
constexpr UINT IDM_OID = 110;
constexpr UINT IDM_ADDRESS = 112;
constexpr int IDI_POLL = 106;

// Controls of the Object Selection dialog.
constexpr int IDC_START = IDOK; // "Start", or "Stop" while polling
constexpr int IDC_AGENT = 1006;
constexpr int IDC_COMMUNITY = 1007;
constexpr int IDC_FREQUENCY = 1016;
constexpr int IDC_POLLS = 1018;
constexpr int IDC_REPLIES = 1020;
constexpr int kRowCount = kRequestRowCount;
constexpr int kRowCombo[kRowCount] = {1001, 1009, 1011, 1013, 1014};
constexpr int kRowValue[kRowCount] = {1008, 1010, 1012, 1000, 1015};

// The poll timer is timer 1 of the main window.
constexpr UINT kPollTimerId = 1;

constexpr int kAgentTextSize = kv::database::kAgentNameSize;
constexpr int kCommunityTextSize = 256;
constexpr int kValueTextSize = 256;

struct PollToolState {
    // Dialog: open while nonzero; the polling writes values, counters and the button text into it.
    HWND dialog = 0;
    // Positions last chosen in the sorted lists (-1: none).
    LONG agentIndex = 0;
    LONG communityIndex = 0;
    LONG rowIndex[kRowCount] = {-1, -1, -1, -1, -1};

    // Taken at Start: agent and community names, the chosen variables, the period.
    char agentText[kAgentTextSize] = {};
    char communityText[kCommunityTextSize] = {};
    ChosenRows rows;
    WORD periodMs = kDefaultPollPeriodMs;

    // Display text of each dialog row's latest value.
    char valueText[kRowCount][kValueTextSize] = {};

    // The polling run: handles made once at Start and released once when it ends.
    bool polling = false;
    RequestHandles request;
    smiOCTETS contextDescriptor{};

    // Request ids go on across runs for the tool's whole life; a reply counts only when its id
    // is above the highest accepted so far and not below the first request of the current run.
    smiINT32 requestId = 0;
    smiINT32 highestReplyId = 0;
    smiINT32 runFirstRequestId = 1;

    // "Polls:" and "Replies:", reset by each successful preparation.
    PollCounter polls;
    PollCounter replies;

    // The values of the latest accepted reply, read by ReceivePollReply, shown and released by
    // the reply handling.
    smiVALUE replyValues[kRowCount] = {};

    // The main window's graph of the run, and the CSV file replies are recorded to.
    PollGraphState graph;
    PollRecordState record;
};

extern PollToolState gPoll;
