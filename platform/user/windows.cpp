// Windows: creation and destruction, showing, geometry, text, enabling, the window
// hierarchy and DefWindowProc.
#include "platform/user/controls.h"
#include "platform/user/kit_look.h"
#include "platform/user/gdi_objects.h"
#include "platform/user/input_events.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"
#include "platform/user/module_resources.h"
#include "platform/user/window_placement.h"
#include "platform/user/window_widgets.h"

#include <QApplication>
#include <QMenuBar>

#include <cstring>

namespace kv::user {

namespace {

// The widget a child is created in: the parent's client area, or its outermost widget when it has
// no client. Null when the handle names no live window.
QWidget *parentClientWidget(HWND parent) {
    Window *p = findWindow(parent);
    return p ? (p->client ? p->client.data() : p->widget.data()) : nullptr;
}

// The offscreen platform has no stacking order, and says so for every raise().
void bringToFront(QWidget *widget) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        widget->raise();
    widget->activateWindow();
}

// Clears the handle along with the menu, so the record never keeps the handle of a destroyed menu.
void destroyMenuOf(Window &w) {
    if (w.menu) {
        destroyMenu(w.menu);
        w.menu = 0;
    }
}

} // namespace

// Replaces the menu bar of a top-level window of a registered class; other windows have no
// FrameWidget and are left alone. Menu 0 removes the bar. The previous menu itself is not
// destroyed here, only the widget that showed it.
void attachMenuBar(HWND hwnd, HMENU menu) {
    Window *w = findWindow(hwnd);
    if (!w)
        return;
    auto *frame = dynamic_cast<FrameWidget *>(w->widget.data());
    if (!frame)
        return;
    if (w->menuBar) {
        // The frame holds a plain pointer to this bar, so both branches below must call setMenuBar
        // before the frame is laid out again.
        delete w->menuBar.data();
        w->menuBar = nullptr;
    }
    w->menu = menu;
    if (menu) {
        QMenuBar *bar = buildMenuBar(hwnd, menu, frame);
        w->menuBar = bar;
        frame->setMenuBar(bar);
        bar->show();
    } else {
        frame->setMenuBar(nullptr);
    }
}

} // namespace kv::user

using namespace kv::user;

// Builds the window in a fixed order: record in the table, widget, position, menu, WM_CREATE, and
// only then showing. Returns 0 when the class is unknown, a child's parent is not live, the
// handles have run out, or the window does not survive WM_CREATE.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Qt cannot make widgets without a QApplication, so creation fails here before any handle is
    // taken.
    if (!className || !QApplication::instance())
        return 0;
    const WindowClass *cls = findClass(className, instance);
    if (!cls)
        return 0;
    bool child = (style & WS_CHILD) != 0;
    if (child && !findWindow(parent))
        return 0;
    HWND hwnd = allocateHandle();
    if (!hwnd)
        return 0;
    installInputEvents();

    auto record = std::make_unique<Window>();
    record->handle = hwnd;
    record->className = cls->name;
    record->proc = cls->info.lpfnWndProc;
    record->instance = instance;
    record->style = style;
    record->control = cls->control;
    record->background = cls->info.hbrBackground;
    record->icon = cls->info.hIcon;
    std::string text = windowName ? windowName : "";
    if (child) {
        record->parent = parent;
        // For a child the menu argument carries its id. The 16-bit cast keeps the sign: 0xFFFF is
        // stored as -1.
        record->id = static_cast<int>(static_cast<std::int16_t>(menu));
    } else {
        // An owner is a top-level window: when a child is passed as parent, its topmost ancestor
        // becomes the owner, and 0 gives no owner.
        record->owner = topLevelOf(parent);
    }
    // The record enters the table before any widget exists, so events raised while the widget is
    // set up already find the window. The reference stays good when other windows are added,
    // because the table holds pointers to records.
    Window &w = addWindow(std::move(record));
    if (child)
        findWindow(parent)->children.push_back(hwnd);

    if (w.control != ControlKind::None) {
        const ControlType *type = controlType(w.control);
        // A control has no separate client area; both pointers name the same widget.
        w.widget = type->create(w, parentClientWidget(parent), text);
        w.client = w.widget;
        // Controls inherit the font of their dialog or window.
        if (Window *p = findWindow(parent); p && p->font) {
            w.font = p->font;
            w.widget->setFont(fontOf(p->font));
        }
    } else if (child) {
        w.text = text;
        w.widget = new ClientWidget(hwnd, parentClientWidget(parent));
        w.client = w.widget;
    } else {
        w.text = text;
        auto *frame = new FrameWidget(hwnd);
        auto *client = new ClientWidget(hwnd, frame);
        frame->setClient(client);
        frame->setWindowTitle(toQt(text));
        if (w.icon)
            frame->setWindowIcon(iconOf(w.icon));
        w.widget = frame;
        w.client = client;
    }
    tagWidget(w.widget, hwnd);
    if (w.client && w.client != w.widget)
        tagWidget(w.client, hwnd);
    // Labels and graphs only show; every other control takes the focus.
    if (w.control != ControlKind::Static && w.control != ControlKind::Graph && w.control != ControlKind::None)
        w.widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (style & WS_DISABLED)
        w.widget->setEnabled(false);
    // A child made without WS_VISIBLE stays hidden until it is shown itself: Qt would show it
    // together with its parent otherwise.
    if (child && !(style & WS_VISIBLE))
        w.widget->hide();

    // Only top-level windows use the cascade. For a child each CW_USEDEFAULT coordinate simply
    // becomes 0.
    QRect r = child ? QRect(isDefaultCoordinate(x) ? 0 : x, isDefaultCoordinate(y) ? 0 : y,
                            isDefaultCoordinate(width) ? 0 : width, isDefaultCoordinate(height) ? 0 : height)
                    : defaultPlacement(x, y, width, height, style);
    place(w, r);

    if (!child) {
        // A menu passed by the caller wins over the class menu. The class menu is loaded from the
        // instance that registered the class, or from the creating instance when the class names
        // none.
        HMENU bar = menu;
        if (!bar && cls->info.lpszMenuName)
            bar = LoadMenu(cls->info.hInstance ? cls->info.hInstance : instance, cls->info.lpszMenuName);
        if (bar)
            attachMenuBar(hwnd, bar);
    }

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    // The handler gets the resolved rectangle, with the CW_USEDEFAULT values already replaced.
    cs.cx = r.width();
    cs.cy = r.height();
    cs.x = r.x();
    cs.y = r.y();
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    // Only -1 refuses the window; the 0 that DefWindowProc returns lets creation go on. A refused
    // window is destroyed in the normal way, so its procedure still receives WM_DESTROY.
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    // The handler may have destroyed the window itself and still returned something other than -1.
    if (!findWindow(hwnd))
        return 0;
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_SHOW);
    return hwnd;
}

// Takes down owned windows first, then sends WM_DESTROY, then destroys the children, and last
// removes the window from the table. Each step can run program code, so the record is looked up
// again after it. FALSE means the handle is unknown or its destruction is already under way.
BOOL DestroyWindow(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w || w->destroying)
        return FALSE;
    // Set before any message goes out: a DestroyWindow call for the same window from its
    // WM_DESTROY handler then returns FALSE instead of recursing.
    w->destroying = true;
    // Owned windows (dialogs, message boxes) go before their owner.
    for (HWND other : allWindows())
        if (Window *o = findWindow(other); o && o->owner == hwnd && !o->parent)
            DestroyWindow(other);
    if (Window *top = findWindow(hwnd); top && !top->parent && top->widget)
        top->widget->hide();
    // Sent while the children still exist, so the handler can still read their contents.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    w = findWindow(hwnd);
    if (!w)
        return TRUE;
    // A copy, because each child's DestroyWindow erases that child from the parent's own list.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyWindow(c);
    w = findWindow(hwnd);
    if (!w)
        return TRUE;
    // The clean-up by handle comes before retireWindow, which releases the handle and makes
    // findWindow fail for it.
    forgetWindowMessages(hwnd);
    forgetFocus(hwnd);
    if (Window *p = findWindow(w->parent))
        std::erase(p->children, hwnd);
    destroyMenuOf(*w);
    GetSystemMenu(hwnd, TRUE);
    // Only retires the record and the widget. This call may come from the widget's own event, as
    // when closeEvent leads to WM_CLOSE, so deleting the widget here would pull it from under a
    // running handler.
    retireWindow(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return findWindow(hwnd) ? TRUE : FALSE; }

// Returns whether the window was visible before, not whether the call worked. WM_SHOWWINDOW is
// sent only when the hidden state is about to change.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Window *w = findWindow(hwnd);
    if (!w || !w->widget)
        return FALSE;
    QWidget *widget = w->widget;
    // Judged without the ancestors: a child that is not hidden itself counts as visible even
    // inside a hidden parent.
    BOOL wasVisible = widget->isVisibleTo(widget->parentWidget() ? widget->parentWidget() : widget) && !widget->isHidden();
    if (cmdShow == SW_HIDE) {
        if (!widget->isHidden())
            SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        widget->hide();
        w->style &= ~WS_VISIBLE;
        return wasVisible;
    }
    if (widget->isHidden())
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window.
    w = findWindow(hwnd);
    if (!w)
        return wasVisible;
    w->style |= WS_VISIBLE;
    // Children have no minimised, maximised or activated state here; every command but SW_HIDE
    // just shows them.
    if (w->parent) {
        widget->show();
        return wasVisible;
    }
    keepAboveOwner(*w);
    // A window created minimised comes up minimised the first time it is shown normally.
    if (!w->shownOnce && (w->style & WS_MINIMIZE) && (cmdShow == SW_SHOWNORMAL || cmdShow == SW_SHOW))
        cmdShow = SW_SHOWMINNOACTIVE;
    // Set by the first showing of any kind, so a later SW_SHOW is no longer turned into
    // minimising.
    w->shownOnce = true;
    bool activate = !(cmdShow == SW_SHOWNOACTIVATE || cmdShow == SW_SHOWNA || cmdShow == SW_SHOWMINNOACTIVE);
    // Qt reads this attribute when the widget is shown, so it must be set before the switch. It is
    // also cleared here after an earlier showing without activation.
    widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    switch (cmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        w->style |= WS_MINIMIZE;
        widget->showMinimized();
        keepMinimisedOutOfSight(widget);
        break;
    case SW_SHOWMAXIMIZED:
        w->style &= ~WS_MINIMIZE;
        bringBackIntoSight(widget);
        widget->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->style &= ~WS_MINIMIZE;
        bringBackIntoSight(widget);
        widget->showNormal();
        break;
    // SW_SHOW and the commands that do not activate leave WS_MINIMIZE as it is and ask Qt for no
    // new state.
    default:
        widget->show();
        break;
    }
    if (activate)
        bringToFront(widget);
    // Showing can run the window's procedure through Qt events, hence the new lookup. The frame
    // may be known only now, and followFrame then applies the rectangle again.
    if (Window *shown = findWindow(hwnd))
        followFrame(*shown);
    return wasVisible;
}

// Takes the ancestors into account: a shown child of a hidden window gives FALSE here, although
// GetWindowLong reports WS_VISIBLE for it.
BOOL IsWindowVisible(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->widget && w->widget->isVisible() ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->widget && w->widget->isEnabled() ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window *w = findWindow(hwnd);
    if (!w || !w->widget)
        return FALSE;
    BOOL wasDisabled = w->widget->isEnabled() ? FALSE : TRUE;
    w->widget->setEnabled(enable != FALSE);
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Equal values mean a change: disabled before and now enabled (both true), or enabled before
    // and now disabled (both false). Repeating the current state sends no message.
    if (static_cast<bool>(wasDisabled) == static_cast<bool>(enable))
        SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && !w->parent && w->widget && w->widget->isMinimized() ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w)
        return 0;
    // CreateWindow gives a child a parent and no owner, and a top-level window at most an owner,
    // so one result covers both.
    return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window *w = findWindow(hwnd);
    if (!w)
        return 0;
    switch (cmd) {
    case GW_CHILD:
        // The child created first, since the list is in creation order.
        return w->children.empty() ? 0 : w->children.front();
    case GW_OWNER:
        return w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDNEXT: {
        std::vector<HWND> siblings;
        // A top-level window has parent 0, which findWindow answers with null, so its siblings are
        // all the top-level windows in creation order. The last sibling has no next one and gives
        // 0.
        if (Window *p = findWindow(w->parent)) {
            siblings = p->children;
        } else {
            for (HWND h : allWindows())
                if (Window *o = findWindow(h); o && !o->parent)
                    siblings.push_back(h);
        }
        if (cmd == GW_HWNDFIRST)
            return siblings.empty() ? 0 : siblings.front();
        auto it = std::find(siblings.begin(), siblings.end(), hwnd);
        return (it == siblings.end() || it + 1 == siblings.end()) ? 0 : *(it + 1);
    }
    default:
        return 0;
    }
}

HWND GetDesktopWindow() {
    // The desktop is no window of the process; 0 stands for it (as a parent, no parent).
    return 0;
}

HWND GetActiveWindow() {
    if (QWidget *active = QApplication::activeWindow())
        return windowOfWidget(active);
    return 0;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND previous = GetActiveWindow();
    // Activation works on whole top-level windows, so the handle of a child activates the window
    // that contains it.
    Window *w = findWindow(topLevelOf(hwnd));
    if (w && w->widget)
        bringToFront(w->widget);
    return previous;
}

int GetClassName(HWND hwnd, LPSTR buffer, int bufferSize) {
    Window *w = findWindow(hwnd);
    if (!w || bufferSize <= 0)
        return 0;
    return static_cast<int>(copyText(w->className, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

// Text travels by message because a control answers with its own, while DefWindowProc keeps that
// of other windows in the record. Null is sent as an empty string.
void SetWindowText(HWND hwnd, LPCSTR text) { SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")); }

int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return 0;
    // Terminated first, so a procedure that does not answer WM_GETTEXT leaves an empty string in
    // the buffer.
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

LONG GetWindowLong(HWND hwnd, int index) {
    Window *w = findWindow(hwnd);
    if (!w)
        return 0;
    DWORD style = w->style;
    if (w->widget) {
        // The widget decides these two bits, as its state can differ from the recorded style.
        // Indexes other than GWL_STYLE give 0.
        style = w->widget->isHidden() ? (style & ~WS_VISIBLE) : (style | WS_VISIBLE);
        style = w->widget->isEnabled() ? (style & ~WS_DISABLED) : (style | WS_DISABLED);
    }
    return index == GWL_STYLE ? static_cast<LONG>(style) : 0;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window *w = findWindow(hwnd);
    if (!w || index != GWL_STYLE)
        return 0;
    LONG previous = static_cast<LONG>(w->style);
    // Changes the record only; the widget is not shown, hidden, enabled or disabled by it.
    w->style = static_cast<DWORD>(value);
    return previous;
}

WORD GetWindowWord(HWND hwnd, int index) {
    Window *w = findWindow(hwnd);
    if (!w || index != GWW_ID)
        return 0;
    // The id comes back as an unsigned word, so -1 reads as 0xFFFF.
    return static_cast<WORD>(w->id);
}

void GetClientRect(HWND hwnd, RECT *rect) {
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    Window *w = findWindow(hwnd);
    if (!w || !w->client)
        return;
    // The origin is always 0,0, so right and bottom are the width and height.
    rect->right = w->client->width();
    rect->bottom = w->client->height();
}

void GetWindowRect(HWND hwnd, RECT *rect) {
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    Window *w = findWindow(hwnd);
    if (!w || !w->widget)
        return;
    // Screen coordinates in both cases; for a top-level window the window manager's frame is
    // included. Right and bottom lie one past the last pixel: left 10 and width 100 give right
    // 110, where QRect::right() would give 109.
    QRect r = w->parent ? QRect(w->widget->mapToGlobal(QPoint(0, 0)), w->widget->size()) : w->widget->frameGeometry();
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window *w = findWindow(hwnd);
    if (!w)
        return;
    place(*w, QRect(x, y, width, height));
    if (repaint && w->widget)
        w->widget->update();
}

// Stacking, geometry and visibility are handled in that order, each under its own flags. The
// topmost setting applies to top-level windows only.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window *w = findWindow(hwnd);
    if (!w || !w->widget)
        return FALSE;
    QWidget *widget = w->widget;
    if (!(flags & SWP_NOZORDER) && !w->parent && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
        bool topmost = insertAfter == HWND_TOPMOST;
        // Skipped when nothing changes, since setting the flag would hide and show the window for
        // no gain.
        if (topmost != w->topmost) {
            w->topmost = topmost;
            // Changing window flags hides the window; it comes back where it was, unactivated.
            QRect geometry = widget->geometry();
            // Must be read before setWindowFlag hides the widget, or a visible window would stay
            // hidden.
            bool visible = widget->isVisible();
            bool minimized = widget->isMinimized();
            widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
            widget->setGeometry(geometry);
            if (visible) {
                widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
                if (minimized)
                    widget->showMinimized();
                else
                    widget->show();
            }
        }
    } else if (!(flags & SWP_NOZORDER) && insertAfter == HWND_TOP) {
        widget->raise();
    } else if (!(flags & SWP_NOZORDER) && insertAfter == HWND_BOTTOM) {
        widget->lower();
    }
    // Starts from the present rectangle in the coordinates that place expects, so whatever a flag
    // excludes keeps its value. A 300x200 window at 50,40 moved to 10,20 with SWP_NOSIZE ends as
    // 300x200 at 10,20.
    QRect r = w->parent ? widget->geometry() : widget->frameGeometry();
    if (!(flags & SWP_NOMOVE))
        r.moveTo(x, y);
    if (!(flags & SWP_NOSIZE))
        r.setSize(QSize(cx, cy));
    // A call that only changes stacking or visibility does not apply the rectangle again.
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE))
        place(*w, r);
    // Comes after placing, so the window appears at its new position.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window *w = findWindow(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT:
        w->text = textArgument(lParam);
        if (!w->parent && w->widget)
            w->widget->setWindowTitle(toQt(w->text));
        return TRUE;
    case WM_GETTEXT:
        return copyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_KEYDOWN:
        if (wParam == VK_F1 && !w->parent && findWindow(w->owner))
            return SendMessage(w->owner, WM_KEYDOWN, wParam, lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_CTLCOLOR: {
        HDC hdc = static_cast<HDC>(wParam);
        UINT kind = HIWORD(lParam);
        bool field = kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX;
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
        return field ? COLOR_WINDOW + 1 : COLOR_BTNFACE + 1;
    }
    case WM_SETFONT:
        w->font = static_cast<HFONT>(wParam);
        if (w->widget)
            w->widget->setFont(fontOf(w->font));
        return 0;
    case WM_GETFONT:
        return w->font;
    default:
        return 0;
    }
}

// Calls the given procedure directly, whichever one the record holds; a null procedure gives 0.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    // Walks a copy of the list, so the callback may create or destroy windows: destroyed ones are
    // skipped and new ones not visited. FALSE means the callback stopped the walk.
    for (HWND hwnd : allWindows()) {
        Window *w = findWindow(hwnd);
        if (w && !w->parent && !proc(hwnd, lParam))
            return FALSE;
    }
    return TRUE;
}

// Visits each child and then its descendants before the next sibling. A FALSE from the callback at
// any depth ends the whole walk.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    Window *p = findWindow(parent);
    if (!p || !proc)
        return FALSE;
    std::vector<HWND> children = p->children;
    for (HWND c : children) {
        if (!findWindow(c))
            continue;
        if (!proc(c, lParam))
            return FALSE;
        // The callback may have destroyed this child. Without the check the nested call would
        // return FALSE for the dead handle and end the walk early.
        if (findWindow(c) && !EnumChildWindows(c, proc, lParam))
            return FALSE;
    }
    return TRUE;
}
