// The Qt widgets behind windows of registered classes.
#include "platform/user/window_widgets.h"

#include "platform/user/gdi_objects.h"
#include "platform/user/window_placement.h"
#include "platform/user/window_table.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>

namespace kv::user {

namespace {
// Non-null only while ClientWidget::paintEvent is sending WM_PAINT.
QWidget *g_widgetInPaint = nullptr;
}

QWidget *widgetInPaint() { return g_widgetInPaint; }

ClientWidget::ClientWidget(HWND hwnd, QWidget *parent) : QWidget(parent), hwnd_(hwnd) {
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientWidget::paintEvent(QPaintEvent *) {
    Window *w = findWindow(hwnd_);
    if (!w)
        return;
    {
        // WM_ERASEBKGND's default: the class brush, else the window colour of the palette.
        QPainter painter(this);
        // The painter ends with this block: a widget takes one active painter at a time, and the
        // WM_PAINT handler may open its own.
        painter.fillRect(rect(), w->background ? brushColor(w->background) : palette().color(QPalette::Window));
    }
    // Saved and put back, since a WM_PAINT handler can make another widget paint before it
    // returns.
    QWidget *outer = g_widgetInPaint;
    g_widgetInPaint = this;
    SendMessage(hwnd_, WM_PAINT, 0, 0);
    g_widgetInPaint = outer;
}

void ClientWidget::resizeEvent(QResizeEvent *event) {
    Window *w = findWindow(hwnd_);
    if (!w)
        return;
    WPARAM kind = SIZE_RESTORED;
    if (QWidget *top = window(); top && top->isMaximized())
        kind = SIZE_MAXIMIZED;
    SendMessage(hwnd_, WM_SIZE, kind, MAKELPARAM(event->size().width(), event->size().height()));
}

FrameWidget::FrameWidget(HWND hwnd) : QWidget(nullptr), hwnd_(hwnd) {}

void FrameWidget::setMenuBar(QMenuBar *menuBar) {
    menuBar_ = menuBar;
    layoutFor(size());
}

int FrameWidget::menuBarHeight() const {
    if (!menuBar_ || menuBar_->isHidden())
        return 0;
    // A result of zero or less means the bar has no height that depends on the width; layoutFor
    // applies the same rule.
    return menuBar_->heightForWidth(width()) > 0 ? menuBar_->heightForWidth(width()) : menuBar_->sizeHint().height();
}

void FrameWidget::layoutFor(QSize size) {
    int top = 0;
    if (menuBar_ && !menuBar_->isHidden()) {
        int h = menuBar_->heightForWidth(size.width());
        if (h <= 0)
            h = menuBar_->sizeHint().height();
        menuBar_->setGeometry(0, 0, size.width(), h);
        top = h;
    }
    // With a bar 20 high, a 300x200 frame leaves a client of 300x180 at y 20; a frame lower than
    // its bar gives height 0, not a negative one.
    if (client_)
        client_->setGeometry(0, top, size.width(), std::max(0, size.height() - top));
}

void FrameWidget::closeEvent(QCloseEvent *event) {
    // The window goes only when its procedure destroys it (WM_CLOSE's default).
    event->ignore();
    if (findWindow(hwnd_))
        SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void FrameWidget::resizeEvent(QResizeEvent *event) {
    // Resizing the client can send WM_SIZE, whose handler may destroy the window, so the record is
    // looked up only afterwards.
    layoutFor(event->size());
    if (Window *w = findWindow(hwnd_))
        followFrame(*w);
}

void FrameWidget::moveEvent(QMoveEvent *) {
    if (Window *w = findWindow(hwnd_))
        followFrame(*w);
    // WM_MOVE gives the client area's origin in screen coordinates.
    if (findWindow(hwnd_) && client_) {
        QPoint origin = client_->mapToGlobal(QPoint(0, 0));
        SendMessage(hwnd_, WM_MOVE, 0, MAKELPARAM(origin.x(), origin.y()));
    }
}

void FrameWidget::changeEvent(QEvent *event) {
    // Minimising is a change of state, not of size, so it is reported here and not by
    // ClientWidget::resizeEvent.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && findWindow(hwnd_))
        SendMessage(hwnd_, WM_SIZE, SIZE_MINIMIZED, 0);
    QWidget::changeEvent(event);
}

} // namespace kv::user
