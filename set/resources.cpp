// Resources of KV_SET: the menu "KV_SET", the Object Selection dialog "GETOID" and icon 106.
#include "set/set_tool.h"

#include <iterator>

namespace {

// Lays out the set tool's window parts as constant data that set/main.cpp hands to KvProgramMain
// through kSetResources. Styles feed the control list, the control list feeds the dialog template,
// and the menu rows feed the menu template. The dialog procedure finds its controls by id alone,
// so a control may move on the dialog but must keep its number.
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
constexpr DWORD kListCombo = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
// A row accepts typed text, but takeChoices skips it unless a list entry is selected. The name
// hides the global kRowCombo id array inside this namespace.
constexpr DWORD kRowCombo = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
// With ES_AUTOHSCROLL a value can run past the 140 units of the field; without it, typing would
// stop at the border.
constexpr DWORD kValueEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;

// Template order is the tab order. "Set" is a plain push button, not the default one.
const KvDialogItem kGetOidItems[] = {
    {"Static", -1, "Agent Address:", kLabel | WS_TABSTOP, 1, 6, 50, 8},
    {"ComboBox", IDC_AGENT, "", kListCombo, 70, 4, 139, 100},
    {"Static", -1, "Community String:", kLabel | WS_TABSTOP, 1, 22, 67, 8},
    {"ComboBox", IDC_COMMUNITY, "", kListCombo, 70, 20, 139, 100},
    {"Static", -1, "  1", kLabel | WS_TABSTOP, 0, 50, 8, 8},
    {"ComboBox", 1001, "", kRowCombo, 14, 48, 90, 100},
    {"Button", IDOK, "Set", BS_PUSHBUTTON | WS_TABSTOP, 75, 133, 50, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 134, 133, 50, 14},
    {"Edit", 1000, "", WS_BORDER | ES_AUTOHSCROLL, 112, 96, 140, 12},
    {"Static", -1, "Input OID", kLabel, 44, 35, 30, 8},
    {"Static", -1, "Input Value", kLabel, 158, 35, 48, 8},
    {"Edit", 1008, "", kValueEdit, 112, 48, 140, 12},
    {"Static", -1, "  2", kLabel, 0, 66, 8, 8},
    {"ComboBox", 1009, "", kRowCombo, 14, 64, 90, 72},
    {"Edit", 1010, "", kValueEdit, 112, 64, 140, 12},
    {"Static", -1, "  3", kLabel, 0, 82, 8, 8},
    {"ComboBox", 1011, "", kRowCombo, 14, 80, 90, 66},
    {"Edit", 1012, "", kValueEdit, 112, 80, 140, 12},
    {"Static", -1, "  4", kLabel, 0, 98, 8, 8},
    {"ComboBox", 1013, "", kRowCombo, 14, 96, 90, 59},
    {"Static", -1, "  5", kLabel, 0, 114, 8, 8},
    {"ComboBox", 1014, "", kRowCombo, 14, 114, 90, 52},
    {"Edit", 1015, "", kValueEdit, 112, 114, 140, 12},
};

// The size must hold every control: the value fields end at 112 + 140 = 252 of 259, the buttons at
// 133 + 14 = 147 of 150.
const KvDialogTemplate kDialogs[] = {
    {"GETOID", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 22, 17, 259, 150, "Object Selection",
     "Arial", 10, kGetOidItems},
};

const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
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
    {kSetToolName, kMenuItems},
};

// MAKEINTRESOURCE packs the number 106 into a pointer, so this name must not be read as text.
const KvIconResource kIcons[] = {
    {MAKEINTRESOURCE(IDI_SET), "kv_set.png"},
};

} // namespace

const KvModuleResources kSetResources = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .icons = kIcons,
};
