// Windows over widgets that other parts of the platform made themselves.
#include "platform/user/qt_bridge.h"

#include "platform/user/input_events.h"
#include "platform/user/window_table.h"

#include <QWidget>

namespace kv::user {

QWidget *widgetOf(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w ? w->widget.data() : nullptr;
}

// Builds the window record around an existing widget. A widget that already has a handle is
// refused, so one widget never stands behind two records.
HWND adoptWidget(QWidget *widget, const char *className, HWND owner, WNDPROC proc) {
    if (!widget || !className || windowOfWidget(widget))
        return 0;
    HWND hwnd = allocateHandle();
    if (!hwnd)
        return 0;
    installInputEvents();
    auto record = std::make_unique<Window>();
    record->handle = hwnd;
    record->className = className;
    record->proc = proc ? proc : DefWindowProc;
    record->style = WS_OVERLAPPEDWINDOW | (widget->isVisible() ? WS_VISIBLE : 0);
    record->owner = topLevelOf(owner);
    record->text = fromQt(widget->windowTitle());
    record->widget = widget;
    // Frame and client area are the same widget here, so InvalidateRect and UpdateWindow act on
    // the adopted widget itself.
    record->client = widget;
    record->shownOnce = widget->isVisible();
    // The record is moved away here; only the handle may be used afterwards.
    addWindow(std::move(record));
    tagWidget(widget, hwnd);
    return hwnd;
}

} // namespace kv::user
