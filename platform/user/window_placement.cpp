// Where top-level windows go, how big they are (their frame included) and what they stay above.
#include "platform/user/window_placement.h"

#include "platform/user/window_widgets.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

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

// The cascade: kCascadeSteps places, kCascadeStep pixels apart, the first one step from the
// screen's top left.
constexpr int kCascadeSteps = 8;
constexpr int kCascadeStep = 24;

// The cascade's next place (0 to kCascadeSteps - 1), shared by every program of the user: kept
// in the runtime folder and taken under a lock, so that programs started together each take a
// place of their own. Without a runtime folder the program keeps a cascade of its own.
int nextCascadeStep(bool advance) {
    static int ownStep = 0;
    std::optional<std::string> folder = kv::kernel::runtimeDirectory();
    int fd = folder ? ::open((*folder + "/cascade").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
    if (fd < 0) {
        int step = ownStep;
        if (advance)
            ownStep = (ownStep + 1) % kCascadeSteps;
        return step;
    }
    ::flock(fd, LOCK_EX);
    char text[16] = {};
    ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    int step = got > 0 ? std::atoi(text) : 0;
    if (step < 0 || step >= kCascadeSteps)
        step = 0;
    if (advance) {
        const std::string next = std::to_string((step + 1) % kCascadeSteps);
        // A cascade that cannot be written stays where it is; the window opens all the same.
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] ssize_t written = ::pwrite(fd, next.data(), next.size(), 0);
        }
    }
    ::close(fd);
    return step;
}

} // namespace

bool isDefaultCoordinate(int value) { return (value & 0xFFFF) == 0x8000; }

// Where CW_USEDEFAULT puts a new top-level window: the next step of the user's cascade from
// the top left, three quarters of the screen in size, as the original does. A window created
// minimised covers nothing and leaves the cascade where it is.
QRect defaultPlacement(int x, int y, int w, int h, DWORD style) {
    QRect screen = availableScreen();
    if (isDefaultCoordinate(x)) {
        int step = (nextCascadeStep((style & WS_MINIMIZE) == 0) + 1) * kCascadeStep;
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
