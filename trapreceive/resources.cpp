// Resources of KV_TRAPS: the string table (class name and title), the menu "KV_TRAPS", the
// Trap Information dialog "TRAP_DIALOG" and icon 106.
#include "trapreceive/traps_tool.h"

#include <iterator>

namespace {

// Describes the program's user interface as constant tables and runs no logic of its own. The
// control and menu item lists are each wrapped in a named template, and the templates, strings and
// icons are gathered in kTrapsResources, which main passes to KvProgramMain. The tables inside the
// unnamed namespace are reachable from elsewhere only through that one object.
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
// Without WS_TABSTOP the Tab key passes over these fields; ES_AUTOHSCROLL lets text wider than the
// box be scrolled into view.
constexpr DWORD kField = WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;

// Labels stand at x = 4, the narrow fields at x = 69 (56 wide), the wide ones at x = 132 (100
// wide); rows are 16 units apart from y = 4. Template order is the tab order.
constexpr int kLabelX = 4, kLabelW = 64;
constexpr int kNarrowX = 69, kNarrowW = 56;
constexpr int kWideX = 132, kWideW = 100;
constexpr int kFieldH = 12;
// Top edge of row n, counted from 0: row(2) is 4 + 32 = 36 and row(9) is 148.
constexpr int row(int n) { return 4 + 16 * n; }

// The 8-unit labels sit 2 units below the row top, which centres them on the 12-unit fields. The
// combo box's height of 80 includes its dropped list, and CBS_SORT means a list position need not
// match the order in which entries were added.
const KvDialogItem kTrapDialogItems[] = {
    {"Static", -1, "Request ID:", kLabel, kLabelX, row(0) + 2, kLabelW, 8},
    {"Edit", IDC_REQUEST_ID, "", kField, kNarrowX, row(0), kNarrowW, kFieldH},
    {"Static", -1, "Trap Count:", kLabel, kLabelX, row(1) + 2, kLabelW, 8},
    {"Edit", IDC_TRAP_COUNT, "", kField, kNarrowX, row(1), kNarrowW, kFieldH},
    {"Static", -1, "Source Entity:", kLabel, kLabelX, row(2) + 2, kLabelW, 8},
    {"Edit", IDC_SOURCE_NUMBER, "", kField, kNarrowX, row(2), kNarrowW, kFieldH},
    {"Edit", IDC_SOURCE_ADDRESS, "", kField, kWideX, row(2), kWideW, kFieldH},
    {"Static", -1, "Destination Entity:", kLabel, kLabelX, row(3) + 2, kLabelW, 8},
    {"Edit", IDC_DESTINATION_NUMBER, "", kField, kNarrowX, row(3), kNarrowW, kFieldH},
    {"Edit", IDC_DESTINATION_ADDRESS, "", kField, kWideX, row(3), kWideW, kFieldH},
    {"Static", -1, "Community String:", kLabel, kLabelX, row(4) + 2, kLabelW, 8},
    {"Edit", IDC_CONTEXT_NUMBER, "", kField, kNarrowX, row(4), kNarrowW, kFieldH},
    {"Edit", IDC_COMMUNITY, "", kField, kWideX, row(4), kWideW, kFieldH},
    {"Static", -1, "sysUpTime:", kLabel, kLabelX, row(5) + 2, kLabelW, 8},
    {"Edit", IDC_UPTIME_TICKS, "", kField, kNarrowX, row(5), kNarrowW, kFieldH},
    {"Edit", IDC_UPTIME_TEXT, "", kField, kWideX, row(5), kWideW, kFieldH},
    {"Static", -1, "snmpTrapOID:", kLabel, kLabelX, row(6) + 2, kLabelW, 8},
    {"Edit", IDC_TRAP_OID, "", kField, kNarrowX, row(6), kNarrowW, kFieldH},
    {"Edit", IDC_TRAP_NAME, "", kField, kWideX, row(6), kWideW, kFieldH},
    {"Static", -1, "Enterprise:", kLabel, kLabelX, row(7) + 2, kLabelW, 8},
    {"Edit", IDC_ENTERPRISE_NUMBER, "", kField, kNarrowX, row(7), kNarrowW, kFieldH},
    {"Edit", IDC_ENTERPRISE_NAME, "", kField, kWideX, row(7), kWideW, kFieldH},
    {"Static", -1, "Variables:", kLabel, kLabelX, row(8) + 2, kLabelW, 8},
    {"ComboBox", IDC_VARIABLES, "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, kNarrowX, row(8),
     kNarrowW, 80},
    {"Edit", IDC_VARIABLE_VALUE, "", kField, kWideX, row(8), kWideW, kFieldH},
    {"Button", IDC_KEEP_ON_TOP, "Keep On Top", BS_AUTOCHECKBOX | WS_TABSTOP, kLabelX, row(9) + 1, 56, 10},
    {"Button", IDC_LOG, "Log...", BS_AUTOCHECKBOX | WS_TABSTOP, kNarrowX, row(9) + 1, 40, 10},
    {"Button", IDCANCEL, "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 182, row(9) - 2, 50, 14},
};

// The width of 236 leaves 4 units right of the wide fields, which end at 132 + 100 = 232. A tenth
// row would need a greater height, as Cancel already ends at 146 + 14 = 160 of 162.
const KvDialogTemplate kDialogs[] = {
    {"TRAP_DIALOG", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 236, 162, "Trap Information",
     "Arial", 10, kTrapDialogItems},
};

// A flat list: an entry with the first flag set opens a popup, and the null-text entry with the
// second flag closes it, so keep them paired.
const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
    {"&Log...", IDM_LOG, false, false},
    {"&Receive Traps...", IDM_RECEIVE_TRAPS, false, false},
    {"E&xit", IDM_EXIT, false, false},
    {nullptr, 0, false, true},
    {"Options", 0, true, false},
    {"&Keep on top", IDM_KEEP_ON_TOP, false, false},
    {nullptr, 0, false, true},
    {"&Help", 0, true, false},
    {"&Contents", IDM_HELP, false, false},
    {"&About...", IDM_ABOUT, false, false},
    {nullptr, 0, false, true},
};

const KvMenuTemplate kMenus[] = {
    {kTrapsModuleName, kMenuItems},
};

const KvStringEntry kStrings[] = {
    {IDS_CLASS_NAME, "KV_TRAPS"},
    {IDS_TITLE, "KV_TRAPS"},
};

const KvIconResource kIcons[] = {
    {MAKEINTRESOURCE(IDI_TRAPS), "kv_traps.png"},
};

} // namespace

// A namespace-scope const is private to its source file unless already declared extern, so
// main.cpp can link to this only through the declaration in the included header.
const KvModuleResources kTrapsResources = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .strings = kStrings,
    .icons = kIcons,
};
