// Resources of KV_WSNMP: the menu "KV_WSNMP", the dialogs "ENTRYBOX" and "MIBIMPORT" and icon 109.
#include "editor/editor_state.h"
#include "editor/mib_import.h"

#include <iterator>

namespace {

constexpr DWORD kLabel = SS_LEFT;
// ES_AUTOHSCROLL lets the text run past the visible width; without it typing would stop at the
// field's edge.
constexpr DWORD kEntryEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// LBS_NOTIFY makes the list report selection changes and double clicks, on which listNotified
// depends. With LBS_SORT a remembered list position counts in sorted order, not in file order.
constexpr DWORD kEntryList = LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | WS_TABSTOP;

// Template order is the tab order.
const KvDialogItem kEntryBoxItems[] = {
    {.className = "Static", .id = -1, .text = "Entry Selection:", .style = kLabel, .x = 5, .y = 5, .cx = 51, .cy = 8},
    {.className = "ListBox", .id = IDC_ENTRYLIST, .text = "", .style = kEntryList, .x = 15, .y = 17, .cx = 101, .cy = 81},
    {.className = "Static", .id = -1, .text = "Entry Name:", .style = kLabel, .x = 5, .y = 102, .cx = 40, .cy = 8},
    {.className = "Edit", .id = IDC_ENTRYNAME, .text = "", .style = kEntryEdit, .x = 15, .y = 114, .cx = 155, .cy = 13},
    {.className = "Static", .id = -1, .text = "Entry Value:", .style = kLabel, .x = 5, .y = 131, .cx = 40, .cy = 8},
    {.className = "Edit", .id = IDC_ENTRYVALUE, .text = "", .style = kEntryEdit, .x = 15, .y = 143, .cx = 155, .cy = 13},
    {.className = "Button", .id = IDOK, .text = "OK", .style = BS_DEFPUSHBUTTON | WS_TABSTOP, .x = 130, .y = 6, .cx = 50, .cy = 14},
    {.className = "Button", .id = IDCANCEL, .text = "Cancel", .style = BS_PUSHBUTTON | WS_TABSTOP, .x = 130, .y = 24, .cx = 50, .cy = 14},
    {.className = "Button", .id = IDC_DELETE, .text = "Delete", .style = BS_PUSHBUTTON | WS_TABSTOP, .x = 130, .y = 42, .cx = 50, .cy = 14},
    {.className = "Button", .id = IDC_UPDATE, .text = "Update", .style = BS_PUSHBUTTON | WS_TABSTOP, .x = 130, .y = 60, .cx = 50, .cy = 14},
};

constexpr DWORD kObjectList = LBS_MULTIPLESEL | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | WS_TABSTOP;
constexpr DWORD kResultList = WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | WS_TABSTOP;

const KvDialogItem kMibImportItems[] = {
    {.className = "Static", .id = -1, .text = "Objects of the module (pick those to add):", .style = kLabel, .x = 5, .y = 5, .cx = 200, .cy = 8},
    {.className = "ListBox", .id = IDC_MIB_OBJECTS, .text = "", .style = kObjectList, .x = 5, .y = 15, .cx = 300, .cy = 110},
    {.className = "Static", .id = -1, .text = "Instance of columns:", .style = kLabel, .x = 5, .y = 131, .cx = 70, .cy = 8},
    {.className = "Edit", .id = IDC_MIB_INSTANCE, .text = "1", .style = kEntryEdit, .x = 78, .y = 129, .cx = 60, .cy = 13},
    {.className = "Static", .id = -1, .text = "(scalars are always .0)", .style = kLabel, .x = 143, .y = 131, .cx = 100, .cy = 8},
    {.className = "Button", .id = IDC_MIB_ENTERPRISE, .text = "Add to Enterprises", .style = BS_AUTOCHECKBOX | WS_TABSTOP, .x = 5, .y = 146, .cx = 300, .cy = 10},
    {.className = "Static", .id = -1, .text = "Done:", .style = kLabel, .x = 5, .y = 160, .cx = 40, .cy = 8},
    {.className = "ListBox", .id = IDC_MIB_RESULTS, .text = "", .style = kResultList, .x = 5, .y = 170, .cx = 300, .cy = 50},
    {.className = "Button", .id = IDC_MIB_ADD, .text = "Add", .style = BS_DEFPUSHBUTTON | WS_TABSTOP, .x = 315, .y = 15, .cx = 50, .cy = 14},
    {.className = "Button", .id = IDCANCEL, .text = "Close", .style = BS_PUSHBUTTON | WS_TABSTOP, .x = 315, .y = 33, .cx = 50, .cy = 14},
};

const KvDialogTemplate kDialogs[] = {
    {.name = "ENTRYBOX",
     .style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     .x = 0, .y = 0, .cx = 188, .cy = 163,
     .caption = "Initialization File Maintenance",
     .fontName = "Arial", .pointSize = 10,
     .items = kEntryBoxItems},
    {.name = "MIBIMPORT",
     .style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     .x = 0, .y = 0, .cx = 372, .cy = 226,
     .caption = "Import MIB Module",
     .fontName = "Arial", .pointSize = 10,
     .items = kMibImportItems},
};

const KvMenuItem kMenuItems[] = {
    {"File", 0, true, false},
    {"E&xit", IDM_EXIT, false, false},
    {nullptr, 0, false, true},
    {"Edit", 0, true, false},
    {"&Contexts...", IDM_CONTEXTS, false, false},
    {"&Entities...", IDM_ENTITIES, false, false},
    {"E&nterprises...", IDM_ENTERPRISES, false, false},
    {"&Variables...", IDM_VARIABLES, false, false},
    {"&Users...", IDM_USERS, false, false},
    {nullptr, 0, false, false},
    {"&Import MIB Module...", IDM_IMPORT_MIB, false, false},
    {nullptr, 0, false, true},
    {"Help", 0, true, false},
    {"&Contents", IDM_HELP, false, false},
    {"&About...", IDM_ABOUT, false, false},
    {nullptr, 0, false, true},
};

const KvMenuTemplate kMenus[] = {
    {kEditorName, kMenuItems},
};

// Keyed by the same IDI_EDITOR that kEditorFrame names as its icon.
const KvIconResource kIcons[] = {
    {MAKEINTRESOURCE(IDI_EDITOR), "kv_wsnmp.png"},
};

} // namespace

// The tables above are local to this unit and reach main only through this object. The extern
// declaration in editor_state.h gives it external linkage, which a const object at namespace scope
// would otherwise lack.
const KvModuleResources kEditorResources = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .icons = kIcons,
};
