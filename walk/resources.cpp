// Resources of KV_WALK: the menu "KV_WALK", the MIB Walk Setup dialog "GETOID" and icon 106.
#include "walk/walk_tool.h"

#include <iterator>

namespace {

// Static tables describe the tool's menu, setup dialog and icon; kWalkResources gathers them, and
// main hands that to KvProgramMain. The control ids here are those GETOID uses to fill and read
// the fields. Right alignment makes the captions end at one edge: 14 + 51 and 5 + 60 both give 65,
// before the boxes at 76.
constexpr DWORD kLabel = SS_RIGHT;
// Every combo box takes typed text as well as a list entry.
constexpr DWORD kCombo = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;

// Template order is the tab order.
const KvDialogItem kGetOidItems[] = {
    {"Static", -1, "Agent Address:", kLabel, 14, 10, 51, 8},
    {"ComboBox", IDC_AGENT, "", kCombo, 76, 8, 126, 105},
    {"Static", -1, "Community String:", kLabel, 5, 31, 60, 8},
    {"ComboBox", IDC_COMMUNITY, "", kCombo, 76, 29, 126, 86},
    {"Static", -1, "Starting OID:", kLabel, 23, 52, 42, 8},
    {"ComboBox", IDC_START_OID, "", kCombo, 76, 50, 126, 66},
    {"Static", -1, "Ending OID:", kLabel, 26, 73, 39, 8},
    {"ComboBox", IDC_END_OID, "", kCombo, 76, 71, 126, 42},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 49, 93, 50, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 109, 93, 50, 14},
};

// Closing from the system menu arrives as IDCANCEL, which GETOID handles like the Cancel button.
const KvDialogTemplate kDialogs[] = {
    {"GETOID", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 22, 17, 208, 109, "MIB Walk Setup", "Arial", 10,
     kGetOidItems},
};

// The list is flat: a row with the third field true opens a popup, and a null row with the last
// field true closes it, so each popup needs its own closing row. EndWalk posts IDM_SNAPSHOT too.
const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
    {"&Save as...", IDM_SAVE_AS, false, false},
    {"E&xit", IDM_EXIT, false, false},
    {nullptr, 0, false, true},
    {"&View", 0, true, false},
    {"&Snapshot", IDM_SNAPSHOT, false, false},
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
    {kWalkToolName, kMenuItems},
};

// MAKEINTRESOURCE packs a number into a pointer, so this name must not be read as text.
const KvIconResource kIcons[] = {
    {MAKEINTRESOURCE(IDI_WALK), "kv_walk.png"},
};

} // namespace

// Designated initializers must keep the struct's member order.
const KvModuleResources kWalkResources = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .icons = kIcons,
};
