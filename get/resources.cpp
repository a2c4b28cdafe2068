// Resources of KV_GET: the menu "KV_GET", the Object Selection dialog "GETOID" and icon 106.
#include "get/get_tool.h"

#include <iterator>

namespace {

constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
// Without an edit field, agent and community can only be picked from the list. CBS_SORT makes the
// positions remembered in gGet positions in sorted order.
constexpr DWORD kListCombo = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
// CBS_DROPDOWN keeps an edit field, so a variable can also be typed. In this namespace the name
// hides the id array of get_state.h; the ids written as numbers below must agree with kRowCombo
// and kRowValue there, for example 1013 beside 1000 for the fourth row.
constexpr DWORD kRowCombo = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kValueEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;

// Template order is the tab order.
const KvDialogItem kGetOidItems[] = {
    {"Static", -1, "Agent Address:", kLabel | WS_TABSTOP, 1, 8, 50, 8},
    {"ComboBox", IDC_AGENT, "", kListCombo, 70, 4, 122, 100},
    {"Static", -1, "Community String:", kLabel | WS_TABSTOP, 0, 22, 67, 8},
    {"ComboBox", IDC_COMMUNITY, "", kListCombo, 70, 20, 122, 100},
    {"Static", -1, "  1", kLabel | WS_TABSTOP, 0, 54, 9, 8},
    {"ComboBox", 1001, "", kRowCombo, 16, 52, 90, 100},
    {"Button", IDOK, "Get", BS_PUSHBUTTON | WS_TABSTOP, 72, 136, 50, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 138, 136, 50, 14},
    {"Edit", 1000, "", WS_BORDER | ES_AUTOHSCROLL, 114, 100, 140, 12},
    {"Static", -1, "Input OID", kLabel, 46, 38, 30, 8},
    {"Static", -1, "Returned Value", kLabel, 158, 36, 52, 8},
    {"Edit", 1008, "", kValueEdit, 114, 52, 140, 12},
    {"Static", -1, "  2", kLabel, 0, 70, 9, 8},
    {"ComboBox", 1009, "", kRowCombo, 16, 68, 90, 72},
    {"Edit", 1010, "", kValueEdit, 114, 68, 140, 12},
    {"Static", -1, "  3", kLabel, 0, 86, 9, 8},
    {"ComboBox", 1011, "", kRowCombo, 16, 84, 90, 66},
    {"Edit", 1012, "", kValueEdit, 114, 84, 140, 12},
    {"Static", -1, "  4", kLabel, 0, 102, 9, 8},
    {"ComboBox", 1013, "", kRowCombo, 16, 100, 90, 59},
    {"Static", -1, "  5", kLabel, 0, 118, 9, 8},
    {"ComboBox", 1014, "", kRowCombo, 16, 118, 90, 52},
    {"Edit", 1015, "", kValueEdit, 114, 118, 140, 12},
    {"Button", IDC_LOG, "Log...", BS_AUTOCHECKBOX | WS_TABSTOP, 218, 4, 36, 10},
};

// kGetFrame asks for the dialog by this name, so both must change together. Items have to fit 260
// by 155: the value fields end at 114 + 140 = 254, the buttons at 136 + 14 = 150.
const KvDialogTemplate kDialogs[] = {
    {"GETOID", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 22, 17, 260, 155, "Object Selection",
     "Arial", 10, kGetOidItems},
};

// A flat list: an entry with the first flag set opens a popup, and the entry with null text and
// the last flag set ends it, so the two must stay paired. The command ids are the ones kGetFrame
// and runGetCommand act on.
const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
    {"&Log...", IDM_LOG, false, false},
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
    {kGetToolName, kMenuItems},
};

const KvIconResource kIcons[] = {
    {MAKEINTRESOURCE(IDI_GET), "kv_get.png"},
};

} // namespace

// The extern declaration in get_tool.h gives this const object external linkage; without it
// main.cpp could not link to it.
const KvModuleResources kGetResources = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .icons = kIcons,
};
