// Where top-level windows go, how big they are (their frame included) and what they stay above.
#include "platform/user/window_placement.h"

#include "platform/user/window_widgets.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace kv::user {

namespace {

QRect availableScreen() {
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame the window manager (or the platform) puts around the window, as far as it is
// known yet.
QMargins frameOf(const QWidget *widget) {
    const QWindow *handle = widget->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Shown, and neither minimised nor maximised. While a window is being shown, Qt gives the
// platform the widget's own geometry after the move and resize events it sends, so the frame
// is only followed once the window is visible.
bool shownNormally(const QWidget *widget) {
    return widget->isVisible() && !widget->isMinimized() && !widget->isMaximized();
}

} // namespace

bool isDefaultCoordinate(int value) { return (value & 0xFFFF) == 0x8000; }

// Where CW_USEDEFAULT puts a new top-level window: cascaded from the top left, three
// quarters of the screen in size, as the original does.
QRect defaultPlacement(int x, int y, int w, int h) {
    static int cascade = 0;
    QRect screen = availableScreen();
    if (isDefaultCoordinate(x)) {
        int step = (cascade++ % 8) * 24;
        x = screen.left() + step;
        y = screen.top() + step;
    }
    if (isDefaultCoordinate(w)) {
        w = screen.width() * 3 / 4;
        h = screen.height() * 3 / 4;
    }
    return QRect(x, y, w, h);
}

// A combo box's height is its dropped-down height; the control itself is one line.
void place(Window &w, QRect r) {
    if (!w.widget)
        return;
    if (w.control == ControlKind::ComboBox) {
        if (auto *box = qobject_cast<QComboBox *>(w.widget.data())) {
            int closed = box->sizeHint().height();
            int line = std::max(1, box->fontMetrics().height() + 2);
            box->setMaxVisibleItems(std::max(1, (r.height() - closed) / line));
            r.setHeight(closed);
        }
    }
    if (w.parent) {
        w.widget->setGeometry(r);
        return;
    }
    w.frameRect = r;
    w.placedFrame = frameOf(w.widget);
    QSize inner(std::max(0, r.width() - w.placedFrame.left() - w.placedFrame.right()),
                std::max(0, r.height() - w.placedFrame.top() - w.placedFrame.bottom()));
    w.widget->resize(inner);
    // The frame goes to the given corner wherever that is: moved as a client position, a
    // window would be nudged back onto the screen by some platforms.
    if (QWindow *handle = w.widget->windowHandle())
        handle->setFramePosition(r.topLeft());
    else
        w.widget->move(r.topLeft());
    if (auto *frame = dynamic_cast<FrameWidget *>(w.widget.data()))
        frame->layoutFor(inner);
}

void followFrame(Window &w) {
    // A dialog is sized by its client area, and has no frame rectangle to keep.
    if (w.parent || !w.widget || w.frameRect.isNull() || !shownNormally(w.widget))
        return;
    if (frameOf(w.widget) != w.placedFrame)
        place(w, w.frameRect);
    else
        w.frameRect = w.widget->frameGeometry();
}

void keepAboveOwner(Window &w) {
    Window *owner = findWindow(w.owner);
    if (w.parent || !w.widget || !owner || !owner->widget)
        return;
    // Both windows are made now if they are not yet, so that the platform knows the owner's
    // window when this one is shown.
    QWidget *ownerWindow = owner->widget->window();
    ownerWindow->winId();
    w.widget->winId();
    QWindow *handle = w.widget->windowHandle();
    if (handle && handle->transientParent() != ownerWindow->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
}

} // namespace kv::user
