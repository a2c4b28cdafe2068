// The Qt side of windows, for parts of the platform that build their windows with Qt
// directly (the help viewer): the widget behind a window, and a window for a widget.
#pragma once

#include "platform/windows.h"

class QWidget;

namespace kv::user {

// The outermost widget of a window (the frame of a top-level window), or null.
QWidget *widgetOf(HWND hwnd);
// Gives a top-level Qt widget a window handle of class `className`, so that it is listed,
// found, owned and destroyed like any window; messages to it go to `proc` (DefWindowProc
// when null). WM_CLOSE's default (DestroyWindow) deletes the widget. Returns 0 on failure.
HWND adoptWidget(QWidget *widget, const char *className, HWND owner, WNDPROC proc);

} // namespace kv::user
