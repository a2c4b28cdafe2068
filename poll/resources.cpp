// Resources of KV_POLL: the menu "KV_POLL", the Object Selection dialog "GETOID" and icon 106.
#include "poll/poll_tool.h"

#include <iterator>

namespace {

// Describes the poll tool's menu, dialog and icon as constant tables; nothing here runs. The
// tables nest: controls go into the dialog template, menu rows into the menu template, and both
// join the icon in kPollResources, the one name visible outside. Control ids tie the tables to the
// dialog's code, so a number changed here must change in poll_state.h too.
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
// Sorted, so the positions kept in gPoll.agentIndex and gPoll.communityIndex count in sorted
// order, not in the order of filling.
constexpr DWORD kListCombo = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
// Within this namespace the name hides the global kRowCombo array, so the items below write row
// ids as numbers. They must pair up as in kRowCombo and kRowValue: row 4 is combo box 1013 with
// value field 1000.
constexpr DWORD kRowCombo = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kValueEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kCounterEdit = WS_BORDER | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Template order is the tab order: agent, community, the five variables, their values, the
// frequency, the buttons and the counters.
const KvDialogItem kGetOidItems[] = {
    {"Static", -1, "Agent Address:", kLabel, 1, 6, 50, 8},
    {"ComboBox", IDC_AGENT, "", kListCombo, 65, 4, 119, 100},
    {"Static", -1, "Community String:", kLabel, 1, 22, 63, 8},
    {"ComboBox", IDC_COMMUNITY, "", kListCombo, 65, 20, 119, 100},
    {"ComboBox", 1001, "", kRowCombo, 16, 48, 90, 100},
    {"ComboBox", 1009, "", kRowCombo, 16, 64, 90, 72},
    {"ComboBox", 1011, "", kRowCombo, 16, 80, 90, 66},
    {"ComboBox", 1013, "", kRowCombo, 16, 96, 90, 59},
    {"ComboBox", 1014, "", kRowCombo, 16, 114, 90, 52},
    {"Static", -1, "Input OID", kLabel, 46, 36, 30, 8},
    {"Static", -1, "Returned Value", kLabel, 153, 36, 62, 8},
    {"Edit", 1008, "", kValueEdit, 114, 48, 140, 12},
    {"Edit", 1010, "", kValueEdit, 114, 64, 140, 12},
    {"Edit", 1012, "", kValueEdit, 114, 80, 140, 12},
    {"Edit", 1000, "", kValueEdit, 114, 96, 140, 12},
    {"Edit", 1015, "", kValueEdit, 114, 114, 140, 12},
    {"Static", -1, "  1", kLabel, 0, 50, 9, 8},
    {"Static", -1, "  2", kLabel, 0, 66, 9, 8},
    {"Static", -1, "  3", kLabel, 0, 82, 9, 8},
    {"Static", -1, "  4", kLabel, 0, 98, 9, 8},
    {"Static", -1, "  5", kLabel, 0, 116, 9, 8},
    {"Static", -1, "Frequency:", kLabel, 196, 6, 37, 8},
    {"Edit", IDC_FREQUENCY, "", kValueEdit, 239, 4, 15, 12},
    {"Static", -1, "(Seconds)", kLabel, 197, 16, 33, 8},
    {"Button", IDC_START, "Start", kButton, 72, 140, 50, 14},
    {"Button", IDCANCEL, "Cancel", kButton, 124, 140, 50, 14},
    {"Static", -1, "Polls:", kLabel, 184, 130, 20, 8},
    {"Edit", IDC_POLLS, "", kCounterEdit, 218, 128, 36, 12},
    {"Static", -1, "Replies:", kLabel, 184, 146, 28, 8},
    {"Edit", IDC_REPLIES, "", kCounterEdit, 218, 144, 36, 12},
};

// Measured in dialog units, which scale with the font given here. The lowest control, the replies
// field, ends at 144 + 12 = 156 of 159.
const KvDialogTemplate kDialogs[] = {
    {"GETOID", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 22, 17, 260, 159, "Object Selection",
     "Arial", 10, kGetOidItems},
};

// The flat list nests by its two flags: the first opens a popup, the second closes it, so each
// popup needs its own closing row.
const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
    {"Record to CSV...", IDM_RECORD, false, false},
    {"E&xit", IDM_EXIT, false, false},
    {nullptr, 0, false, true},
    {"&Agent", 0, true, false},
    {"Address...", IDM_ADDRESS, false, false},
    {nullptr, 0, false, true},
    {"&Community", 0, true, false},
    {"String...", IDM_COMMUNITY, false, false},
    {nullptr, 0, false, true},
    {"&Object", 0, true, false},
    {"OID...", IDM_OID, false, false},
    {nullptr, 0, false, true},
    {"&Help", 0, true, false},
    {"&Contents", IDM_HELP, false, false},
    {"&About...", IDM_ABOUT, false, false},
    {nullptr, 0, false, true},
};

const KvMenuTemplate kMenus[] = {
    {kPollToolName, kMenuItems},
};

const KvIconResource kIcons[] = {
    {MAKEINTRESOURCE(IDI_POLL), "kv_poll.png"},
};

} // namespace

// A const object is local to its file by default; the extern declaration in poll_tool.h is what
// lets other files link to it.
const KvModuleResources kPollResources = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .icons = kIcons,
};
