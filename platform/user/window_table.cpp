// The table of live windows behind the 16-bit handles, and the handle space itself.
#include "platform/user/window_table.h"

#include <QVariant>

#include <map>
#include <set>

namespace kv::user {

namespace {

constexpr HANDLE kFirstHandle = 0x0040;
constexpr HANDLE kLastHandle = 0xFFEF;

std::set<HANDLE> &usedHandles() {
    static auto &used = *new std::set<HANDLE>;
    return used;
}

HANDLE &nextHandle() {
    static HANDLE next = kFirstHandle;
    return next;
}

std::map<HWND, std::unique_ptr<Window>> &table() {
    static auto &windows = *new std::map<HWND, std::unique_ptr<Window>>;
    return windows;
}

// Creation order of live windows (handles may wrap, so the map's order is not it).
std::vector<HWND> &creationOrder() {
    static auto &order = *new std::vector<HWND>;
    return order;
}

struct Retired {
    std::unique_ptr<Window> window;
    QPointer<QWidget> widget;
};

std::vector<Retired> &retired() {
    static auto &list = *new std::vector<Retired>;
    return list;
}

const char *const kHandleProperty = "kv_hwnd";

} // namespace

HANDLE allocateHandle() {
    auto &used = usedHandles();
    if (used.size() >= static_cast<std::size_t>(kLastHandle - kFirstHandle + 1))
        return 0;
    // Handles are given out in rising order and wrap, so a freed handle is not reused soon:
    // a stale handle kept by a program then names nothing instead of another object.
    HANDLE &next = nextHandle();
    for (;;) {
        HANDLE candidate = next;
        next = candidate >= kLastHandle ? kFirstHandle : static_cast<HANDLE>(candidate + 1);
        if (used.insert(candidate).second)
            return candidate;
    }
}

void releaseHandle(HANDLE handle) { usedHandles().erase(handle); }

Window *findWindow(HWND hwnd) {
    if (hwnd == 0)
        return nullptr;
    auto &windows = table();
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

Window &addWindow(std::unique_ptr<Window> window) {
    HWND hwnd = window->handle;
    creationOrder().push_back(hwnd);
    auto &slot = table()[hwnd];
    slot = std::move(window);
    return *slot;
}

void retireWindow(HWND hwnd) {
    auto &windows = table();
    auto it = windows.find(hwnd);
    if (it == windows.end())
        return;
    std::unique_ptr<Window> window = std::move(it->second);
    windows.erase(it);
    auto &order = creationOrder();
    std::erase(order, hwnd);
    window->alive = false;
    if (window->widget) {
        window->widget->setProperty(kHandleProperty, QVariant());
        window->widget->hide();
    }
    releaseHandle(hwnd);
    QPointer<QWidget> widget = window->widget;
    retired().push_back({std::move(window), widget});
}

void freeRetired() {
    // Children first: a parent's deletion would delete them anyway, and QPointer notices.
    auto list = std::move(retired());
    retired().clear();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        delete it->widget.data();
}

void deleteAllWidgets() {
    freeRetired();
    for (HWND hwnd : creationOrder()) {
        Window *w = findWindow(hwnd);
        if (w && !w->parent && w->widget)
            delete w->widget.data(); // its children go with it
    }
}

std::vector<HWND> allWindows() { return creationOrder(); }

void tagWidget(QWidget *widget, HWND hwnd) { widget->setProperty(kHandleProperty, QVariant::fromValue<uint>(hwnd)); }

HWND windowOfWidget(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        QVariant tag = w->property(kHandleProperty);
        if (tag.isValid()) {
            HWND hwnd = static_cast<HWND>(tag.toUInt());
            if (findWindow(hwnd))
                return hwnd;
        }
    }
    return 0;
}

HWND topLevelOf(HWND hwnd) {
    Window *w = findWindow(hwnd);
    while (w && w->parent) {
        Window *up = findWindow(w->parent);
        if (!up)
            break;
        w = up;
    }
    return w ? w->handle : 0;
}

void notifyParent(HWND control, WORD code) {
    Window *w = findWindow(control);
    if (!w || !w->parent)
        return;
    SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(w->id)),
                MAKELPARAM(control, code));
}

} // namespace kv::user
