// Qt's input events as the windows see them: focus, the dialog keys and colour changes; the
// pacing of the windows' paints; and the colormap of every new X window.
// The focus is tracked here rather than asked of Qt, so that it is known at once after
// SetFocus even while Qt has not activated the window yet (offscreen, or a window manager
// that is slow to activate).
#include "platform/user/input_events.h"

#include "platform/user/controls.h"
#include "platform/user/dialog_manager.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint_pacing.h"
#include "platform/user/screen_colormap.h"
#include "platform/user/window_table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>

namespace kv::user {

namespace {

HWND g_focus = 0;

class InputEvents : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                if (HWND hwnd = windowOfWidget(widget))
                    noteFocus(hwnd);
            }
            break;
        case QEvent::KeyPress:
            if (auto *widget = qobject_cast<QWidget *>(watched))
                return dialogKey(widget, static_cast<QKeyEvent *>(event));
            break;
        case QEvent::ApplicationPaletteChange:
            if (watched == QCoreApplication::instance())
                sendSystemColorChange();
            break;
        case QEvent::Paint:
            if (auto *widget = qobject_cast<QWidget *>(watched))
                refreshControlColors(widget);
            break;
        case QEvent::PlatformSurface:
            // Every window of the process, the help viewer, file dialogs and popups included.
            if (auto *window = qobject_cast<QWindow *>(watched);
                window && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                              QPlatformSurfaceEvent::SurfaceCreated)
                useScreenColormap(window);
            break;
        case QEvent::UpdateRequest:
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow())
                return deferUpdateRequest(widget);
            break;
        default: break;
        }
        return false;
    }

private:
    static bool dialogKey(QWidget *widget, QKeyEvent *key) {
        // Keys inside a combo box's open list belong to the list.
        if (widget->window()->windowType() == Qt::Popup)
            return false;
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // A widget that is no window of its own (inside the file dialog) stands for its window.
            HWND hwnd = windowOfWidget(widget);
            return pressHelpKey(hwnd ? hwnd : windowOfWidget(widget->window()));
        }
        HWND control = windowOfWidget(widget);
        if (!control)
            return false;
        HWND dialog = dialogOf(control);
        if (!dialog)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (wantsReturn(control))
                return false;
            return pressDialogKey(dialog, DialogKey::Enter);
        case Qt::Key_Escape:
            return pressDialogKey(dialog, DialogKey::Escape);
        default:
            return false;
        }
    }

    static void sendSystemColorChange() {
        for (HWND hwnd : allWindows())
            if (Window *w = findWindow(hwnd); w && !w->parent)
                SendMessage(hwnd, WM_SYSCOLORCHANGE, 0, 0);
    }

    static void refreshControlColors(QWidget *widget) {
        HWND hwnd = windowOfWidget(widget);
        Window *w = findWindow(hwnd);
        if (w && w->control == ControlKind::Edit && (widget == w->widget || widget->parentWidget() == w->widget))
            applyControlColors(hwnd, CTLCOLOR_EDIT);
    }
};

} // namespace

// Runs while the application is being destroyed, before Qt tears itself down: the widgets
// and timers the tables hold go first, so nothing of them outlives the application.
void releaseQtObjects() {
    forgetAllTimers();
    deleteAllWidgets();
}

void installInputEvents() {
    static QPointer<InputEvents> filter;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new InputEvents(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    qAddPostRoutine(releaseQtObjects);
}

void noteFocus(HWND hwnd) {
    if (hwnd == g_focus)
        return;
    HWND old = g_focus;
    g_focus = hwnd;
    if (old && findWindow(old))
        SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd && findWindow(hwnd) && g_focus == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, old, 0);
}

bool pressHelpKey(HWND hwnd) {
    HWND top = topLevelOf(hwnd);
    if (!findWindow(top))
        return false;
    SendMessage(top, WM_KEYDOWN, VK_F1, 0);
    return true;
}

void forgetFocus(HWND hwnd) {
    if (g_focus == hwnd)
        g_focus = 0;
}

} // namespace kv::user

using namespace kv::user;

HWND GetFocus() { return findWindow(g_focus) ? g_focus : 0; }

HWND SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    if (hwnd == 0) {
        noteFocus(0);
        return previous;
    }
    Window *w = findWindow(hwnd);
    if (!w || !w->widget)
        return 0;
    w->widget->setFocus(Qt::OtherFocusReason);
    noteFocus(hwnd);
    return previous;
}
