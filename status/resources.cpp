// Resources of KV_STATE: the menu "KV_STATE", its two strings and icon 104.
#include "status/status_state.h"

#include <iterator>

namespace {

// A title entry with command 0 opens a popup, and the next entry with null text closes it, so the
// two must stay paired.
const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
    {"&Keep on top", IDM_KEEPONTOP, false, false},
    {"&Save settings", IDM_SAVESETTINGS, false, false},
    {"E&xit", IDM_EXIT, false, false},
    {nullptr, 0, false, true},
    {"&Help", 0, true, false},
    {"&Contents", IDM_HELP, false, false},
    {"&About...", IDM_ABOUT, false, false},
    {nullptr, 0, false, true},
};

const KvMenuTemplate kMenus[] = {
    {"KV_STATE", kMenuItems},
};

// "KV_STATE" is also the menu's name in kMenus, so both must change together; its 8 characters and
// terminator exactly fill kClassNameSize.
const KvStringEntry kStrings[] = {
    {IDS_CLASSNAME, "KV_STATE"},
    {IDS_TITLE, "Kovrane WinSNMP DLL Status Checker"},
};

const KvIconResource kIcons[] = {
    {MAKEINTRESOURCE(IDI_STATE), "kv_state.png"},
};

} // namespace

const KvModuleResources kStateResources = {
    .menus = kMenus,
    .strings = kStrings,
    .icons = kIcons,
};
