// Internal to the windowing layer: the Qt widgets behind windows of registered classes.
// A top-level window is a FrameWidget (menu bar on top, client area below); the client
// area, and every child window of a registered class, is a ClientWidget, whose paint and
// size events become WM_PAINT and WM_SIZE.
#pragma once

#include "platform/windows.h"

#include <QWidget>

class QMenuBar;

namespace kv::user {

class ClientWidget : public QWidget {
public:
    ClientWidget(HWND hwnd, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    HWND hwnd_;
};

class FrameWidget : public QWidget {
public:
    explicit FrameWidget(HWND hwnd);
    void setClient(QWidget *client) { client_ = client; }
    void setMenuBar(QMenuBar *menuBar);
    // Places the menu bar and the client area inside a frame of the given size.
    void layoutFor(QSize size);
    int menuBarHeight() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    HWND hwnd_;
    QWidget *client_ = nullptr;
    QMenuBar *menuBar_ = nullptr;
};

// The widget being painted by the paint event that is running now, if any (BeginPaint draws
// on it).
QWidget *widgetInPaint();

} // namespace kv::user
