// Resources of KV_ALERT: the menu "KV_ALERT", the "Trap PDU Setup" dialog "GETPDU" and icon 104.
#include "trapsend/alert_tool.h"

#include <iterator>

namespace {

// Labels carry no WS_TABSTOP, so Tab moves only through the edits, the combo box and the buttons.
constexpr DWORD kLabel = SS_LEFT;
// ES_AUTOHSCROLL lets text run past the visible width; without it typing would stop at the field's
// edge, short of the limit initDialog sets.
constexpr DWORD kField = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// CBS_DROPDOWN keeps an edit part, so readAlarmText may get a typed name that is not in the list.
constexpr DWORD kAlarmCombo = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;

// The edits stand at x = 71, 108 units wide, one every 14 units from y = 5, each with its
// label to the left. Template order is the tab order.
const KvDialogItem kGetPduItems[] = {
    {"Static", -1, "Community:", kLabel, 5, 7, 64, 8},
    {"Edit", IDC_COMMUNITY, "", kField, 71, 5, 108, 12},
    {"Static", -1, "Enterprise:", kLabel, 5, 21, 64, 8},
    {"Edit", IDC_ENTERPRISE, "", kField, 71, 19, 108, 12},
    {"Static", -1, "Agent Address:", kLabel, 5, 35, 64, 8},
    {"Edit", IDC_AGENT_ADDRESS, "", kField, 71, 33, 108, 12},
    {"Static", -1, "Generic:", kLabel, 5, 49, 64, 8},
    {"Edit", IDC_GENERIC, "", kField, 71, 47, 108, 12},
    {"Static", -1, "Specific:", kLabel, 5, 63, 64, 8},
    {"Edit", IDC_SPECIFIC, "", kField, 71, 61, 108, 12},
    {"Static", -1, "TimeStamp:", kLabel, 5, 77, 64, 8},
    {"Edit", IDC_TIME_STAMP, "", kField, 71, 75, 108, 12},
    {"Static", -1, "Manager Address:", kLabel, 5, 91, 64, 8},
    {"Edit", IDC_MANAGER_ADDRESS, "", kField, 71, 89, 108, 12},
    {"Static", -1, "Alarm Text:", kLabel, 5, 105, 64, 8},
    {"ComboBox", IDC_ALARM, "", kAlarmCombo, 71, 103, 108, 60},
    {"Button", IDOK, "Send", BS_DEFPUSHBUTTON | WS_TABSTOP, 36, 124, 50, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 98, 124, 50, 14},
};

// The name must stay the one runAlertCommand passes to DialogBox. The size leaves 4 units free:
// edits end at 71 + 108 = 179 of 183, buttons at 124 + 14 = 138 of 142. The combo box's height of
// 60 counts its dropped list, so it may reach past the bottom.
const KvDialogTemplate kDialogs[] = {
    {
        .name = "GETPDU",
        .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        .x = 20,
        .y = 20,
        .cx = 183,
        .cy = 142,
        .caption = "Trap PDU Setup",
        .fontName = "Arial",
        .pointSize = 10,
        .items = kGetPduItems,
    },
};

// A flat list: an entry with the third value true opens a popup, and the nullptr entry with the
// last value true closes it, so the two must stay paired.
const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
    {"&Build...", IDM_BUILD, false, false},
    {"&Send", IDM_SEND, false, false},
    {"E&xit", IDM_EXIT, false, false},
    {nullptr, 0, false, true},
    {"&Help", 0, true, false},
    {"&Contents", IDM_HELP, false, false},
    {"&About...", IDM_ABOUT, false, false},
    {nullptr, 0, false, true},
};

const KvMenuTemplate kMenus[] = {
    {.name = kAlertToolName, .items = kMenuItems},
};

// Must keep the identifier that kAlertFrame gives as its icon.
const KvIconResource kIcons[] = {
    {.name = MAKEINTRESOURCE(IDI_ALERT), .path = "kv_alert.png"},
};

} // namespace

// A const at namespace scope is local to its file unless first declared extern, so main.cpp can
// link to this only because alert_tool.h is included above.
const KvModuleResources kAlertResources = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .icons = kIcons,
};
