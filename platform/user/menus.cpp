// Menus: built from the module's menu templates, shown as a QMenuBar, with check marks and
// grayed items kept in the menu and mirrored on the Qt actions. Opening a popup sends
// WM_INITMENU (and WM_INITMENUPOPUP) before it shows; choosing an item posts WM_COMMAND.
#include "platform/user/menus.h"

#include "platform/user/controls.h"
#include "platform/user/module_resources.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <map>
#include <memory>

namespace kv::user {

namespace {

// Keeps menus as trees of records in a table keyed by handle, where a popup item holds the handle
// of another record. LoadMenu builds a tree from a template, and buildMenuBar walks it to create
// Qt actions, leaving in the items a guarded pointer to their action. CheckMenuItem and
// EnableMenuItem change the record first and then copy its state to that action, so the record is
// the authority and works without a bar. openMenuBar and chooseMenuCommand read the records
// directly, after WM_INITMENU has let the program update them.
struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0; // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR, MF_POPUP
    HMENU popup = 0;
    QPointer<QAction> action;
};

struct Menu {
    std::vector<MenuItem> items;
};

// The map is allocated once and never destroyed, so menu lookups still work while other static
// objects are being torn down.
std::map<HMENU, Menu> &menus() {
    static auto &table = *new std::map<HMENU, Menu>;
    return table;
}

std::map<HWND, HMENU> &systemMenus() {
    static std::map<HWND, HMENU> table;
    return table;
}

Menu *findMenu(HMENU menu) {
    auto it = menus().find(menu);
    return it == menus().end() ? nullptr : &it->second;
}

// Returns 0 without adding a record when no handle can be allocated, so callers must test the
// result.
HMENU newMenu() {
    HMENU h = allocateHandle();
    if (h)
        menus()[h] = Menu{};
    return h;
}

// The item that a command or a position names; by command the search goes into popups.
MenuItem *findItem(HMENU menu, UINT which, UINT flags) {
    // The returned pointer points into the menu's item vector: adding items or destroying the menu
    // invalidates it.
    Menu *m = findMenu(menu);
    if (!m)
        return nullptr;
    // A position counts separators and popups and stays within this one menu.
    if (flags & MF_BYPOSITION)
        return which < m->items.size() ? &m->items[which] : nullptr;
    for (MenuItem &item : m->items) {
        // Popups and separators are passed over because their id stays 0, which would otherwise
        // match a search for command 0. The search is depth first, so with duplicate ids the first
        // in menu order wins.
        if (!(item.flags & (MF_POPUP | MF_SEPARATOR)) && item.id == which)
            return &item;
        if (item.flags & MF_POPUP)
            if (MenuItem *inner = findItem(item.popup, which, flags))
                return inner;
    }
    return nullptr;
}

void mirror(MenuItem &item) {
    // The action is null before a bar is built and again after Qt deletes it; the flags then hold
    // the state alone.
    if (!item.action)
        return;
    bool checked = item.flags & MF_CHECKED;
    // Qt ignores setChecked on an action that isn't checkable, so this comes first. Once
    // checkable, an action stays so, even after its mark is cleared.
    item.action->setCheckable(checked || item.action->isCheckable());
    item.action->setChecked(checked);
    item.action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
}

void fillMenu(HWND hwnd, HMENU bar, HMENU menu, QMenu *qmenu) {
    Menu *m = findMenu(menu);
    if (!m)
        return;
    for (MenuItem &item : m->items) {
        if (item.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
            continue;
        }
        if (item.flags & MF_POPUP) {
            QMenu *sub = qmenu->addMenu(toQt(item.text));
            item.action = sub->menuAction();
            // Recursion follows the popup handles, so nesting may be of any depth; an unknown
            // handle leaves an empty submenu.
            fillMenu(hwnd, bar, item.popup, sub);
            mirror(item);
            continue;
        }
        QAction *action = qmenu->addAction(toQt(item.text));
        item.action = action;
        // The id is copied so that the handler doesn't depend on the item's address, which can
        // change with the vector.
        UINT id = item.id;
        QObject::connect(action, &QAction::triggered, action, [hwnd, id] { PostMessage(hwnd, WM_COMMAND, id, 0); });
        mirror(item);
    }
}

void collectEntries(HMENU menu, const std::string &popupText, std::vector<kv::inspect::MenuEntry> &out) {
    Menu *m = findMenu(menu);
    if (!m)
        return;
    for (const MenuItem &item : m->items) {
        if (item.flags & MF_SEPARATOR)
            continue;
        if (item.flags & MF_POPUP) {
            // Entries carry the text of their nearest popup, not the whole path: an item under
            // File, then Recent, is listed with "Recent".
            collectEntries(item.popup, item.text, out);
            continue;
        }
        out.push_back({popupText, item.text, item.id, (item.flags & MF_CHECKED) != 0,
                       (item.flags & (MF_GRAYED | MF_DISABLED)) == 0});
    }
}

UINT stateOf(const MenuItem &item) {
    UINT state = item.flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP);
    // A popup's item count goes in the bits above the low byte: 3 items add 0x0300. The count is
    // capped at 255, giving 0xFF00.
    if (item.flags & MF_POPUP)
        if (Menu *sub = findMenu(item.popup))
            state |= static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 255) << 8);
    return state;
}

} // namespace

QMenuBar *buildMenuBar(HWND hwnd, HMENU menu, QWidget *parent) {
    auto *bar = new QMenuBar(parent);
    // Keeps the bar inside the window instead of handing it to the desktop's own menu bar.
    bar->setNativeMenuBar(false);
    Menu *m = findMenu(menu);
    if (!m)
        return bar;
    // Separators advance the position too, so the index sent with WM_INITMENUPOPUP agrees with
    // GetSubMenu's numbering.
    int position = 0;
    for (MenuItem &item : m->items) {
        if (item.flags & MF_SEPARATOR) {
            bar->addSeparator();
        } else if (item.flags & MF_POPUP) {
            QMenu *popup = bar->addMenu(toQt(item.text));
            item.action = popup->menuAction();
            HMENU popupHandle = item.popup;
            int index = position;
            // The program sees WM_INITMENU (and the popup's WM_INITMENUPOPUP) before the
            // popup shows, and may check or gray items then; the actions follow at once.
            QObject::connect(popup, &QMenu::aboutToShow, popup, [hwnd, menu, popupHandle, index] {
                SendMessage(hwnd, WM_INITMENU, menu, 0);
                SendMessage(hwnd, WM_INITMENUPOPUP, popupHandle, MAKELPARAM(index, 0));
            });
            fillMenu(hwnd, menu, item.popup, popup);
            mirror(item);
        } else {
            QAction *action = bar->addAction(toQt(item.text));
            item.action = action;
            UINT id = item.id;
            QObject::connect(action, &QAction::triggered, action, [hwnd, menu, id] {
                // A command directly on the bar has no popup to open, so WM_INITMENU goes out at
                // the click. The command itself is posted and is handled after this Qt handler
                // returns.
                SendMessage(hwnd, WM_INITMENU, menu, 0);
                PostMessage(hwnd, WM_COMMAND, id, 0);
            });
            mirror(item);
        }
        ++position;
    }
    return bar;
}

void destroyMenu(HMENU menu) {
    Menu *m = findMenu(menu);
    if (!m)
        return;
    // The popup handles are copied first because erasing the record frees the items. Erasing
    // before recursing also ends the recursion if a popup refers back to a menu already destroyed.
    std::vector<HMENU> popups;
    for (const MenuItem &item : m->items)
        if (item.flags & MF_POPUP)
            popups.push_back(item.popup);
    menus().erase(menu);
    releaseHandle(menu);
    for (HMENU popup : popups)
        destroyMenu(popup);
}

std::vector<kv::inspect::MenuEntry> openMenuBar(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w || !w->menu)
        return {};
    HMENU menu = w->menu;
    // The handler may check, gray or even destroy items, so entries are collected afterwards; if
    // the menu is gone, the list is empty.
    SendMessage(hwnd, WM_INITMENU, menu, 0);
    std::vector<kv::inspect::MenuEntry> entries;
    collectEntries(menu, std::string(), entries);
    return entries;
}

bool chooseMenuCommand(HWND hwnd, UINT id) {
    Window *w = findWindow(hwnd);
    if (!w || !w->menu || !w->widget || !w->widget->isEnabled())
        return false;
    HMENU menu = w->menu;
    // An unknown id is refused before the window receives any message.
    if (!findItem(menu, id, MF_BYCOMMAND))
        return false;
    SendMessage(hwnd, WM_INITMENU, menu, 0);
    // The item is looked up again because the WM_INITMENU handler may have grayed it, replaced it
    // or destroyed the window.
    MenuItem *item = findItem(menu, id, MF_BYCOMMAND);
    if (!item || (item->flags & (MF_GRAYED | MF_DISABLED)) || !findWindow(hwnd))
        return false;
    // Sent, not posted as from a Qt action, so the program has handled the command by the time
    // true is returned.
    SendMessage(hwnd, WM_COMMAND, id, 0);
    return true;
}

} // namespace kv::user

using namespace kv::user;

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    const KvMenuTemplate *t = findMenuTemplate(instance, name);
    if (!t)
        return 0;
    HMENU root = newMenu();
    if (!root)
        return 0;
    // A stack of the menus being filled, innermost last. For popup File, item Open, end: File is
    // added to the root and pushed, Open goes into File, and the end pops back to the root. A
    // surplus end leaves the root in place.
    std::vector<HMENU> open{root};
    for (const KvMenuItem &entry : t->items) {
        Menu *current = findMenu(open.back());
        if (entry.end) {
            if (open.size() > 1)
                open.pop_back();
            continue;
        }
        MenuItem item;
        if (entry.popup) {
            item.text = entry.text ? entry.text : "";
            item.flags = MF_POPUP;
            item.popup = newMenu();
            current = findMenu(open.back()); // the table may have grown
            current->items.push_back(item);
            open.push_back(item.popup);
            continue;
        }
        // Outside popups, a null text marks a separator; an empty string makes an ordinary item.
        if (!entry.text) {
            item.flags = MF_SEPARATOR;
        } else {
            item.text = entry.text;
            item.id = entry.id;
        }
        current->items.push_back(item);
    }
    return root;
}

HMENU GetMenu(HWND hwnd) {
    Window *w = findWindow(hwnd);
    // Child windows report no menu.
    return w && !w->parent ? w->menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window *w = findWindow(hwnd);
    // Zero is accepted as a menu, but a nonzero handle must be in the table. The previous menu
    // isn't destroyed here.
    if (!w || w->parent || (menu && !findMenu(menu)))
        return FALSE;
    attachMenuBar(hwnd, menu);
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
    // Negative positions are rejected before the cast, which would turn them into huge unsigned
    // values.
    MenuItem *item = position < 0 ? nullptr : findItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return item && (item->flags & MF_POPUP) ? item->popup : 0;
}

int GetMenuItemCount(HMENU menu) {
    Menu *m = findMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuItem *item = position < 0 ? nullptr : findItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // Popups give -1 because they have no command; a separator gives its id, 0.
    if (!item || (item->flags & MF_POPUP))
        return static_cast<UINT>(-1);
    return item->id;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    MenuItem *item = findItem(menu, id, flags);
    return item ? stateOf(*item) : static_cast<UINT>(-1);
}

int GetMenuString(HMENU menu, UINT id, LPSTR buffer, int bufferSize, UINT flags) {
    MenuItem *item = findItem(menu, id, flags);
    if (!item) {
        if (buffer && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    // A negative size is passed on as 0.
    return static_cast<int>(copyText(item->text, static_cast<WPARAM>(std::max(bufferSize, 0)), reinterpret_cast<LPARAM>(buffer)));
}

BOOL CheckMenuItem(HMENU menu, UINT id, UINT check) {
    // Only the position bit is passed on; without it the id is searched as a command, popups
    // included.
    MenuItem *item = findItem(menu, id, check & MF_BYPOSITION);
    if (!item)
        return -1;
    BOOL previous = (item->flags & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    item->flags = (check & MF_CHECKED) ? (item->flags | MF_CHECKED) : (item->flags & ~MF_CHECKED);
    mirror(*item);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    MenuItem *item = findItem(menu, id, enable & MF_BYPOSITION);
    if (!item)
        return -1;
    BOOL previous = static_cast<BOOL>(item->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so passing neither enables the item again, whichever of the
    // two had disabled it.
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    mirror(*item);
    return previous;
}

void DrawMenuBar(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (w && w->menuBar)
        w->menuBar->update();
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    Window *w = findWindow(hwnd);
    if (!w || w->parent)
        return 0;
    auto &table = systemMenus();
    auto it = table.find(hwnd);
    // Reverting discards the menu and returns 0; the next call without revert builds a fresh one.
    if (revert) {
        if (it != table.end()) {
            destroyMenu(it->second);
            table.erase(it);
        }
        return 0;
    }
    // The stored handle may have been destroyed through destroyMenu, so it counts only while its
    // record exists.
    if (it != table.end() && findMenu(it->second))
        return it->second;
    HMENU menu = newMenu();
    if (!menu)
        return 0;
    MenuItem close;
    close.text = "&Close";
    close.id = static_cast<UINT>(SC_CLOSE);
    findMenu(menu)->items.push_back(close);
    table[hwnd] = menu;
    return menu;
}
