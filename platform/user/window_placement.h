// Internal to the windowing layer: where top-level windows go, how big they are and what they
// stay above. A
// top-level window's rectangle includes the window manager's frame, as on the original; the
// frame is only known once the window manager has framed the window, so the rectangle is
// applied again whenever the frame changes.
#pragma once

#include "platform/user/window_table.h"

#include <QRect>

namespace kv::user {

// Whether a coordinate of CreateWindow is CW_USEDEFAULT.
bool isDefaultCoordinate(int value);

// The rectangle of a new top-level window of the style; CW_USEDEFAULT coordinates are
// filled in, the position from the cascade that every program of the user shares.
QRect defaultPlacement(int x, int y, int width, int height, DWORD style);

// Places a window: a child relative to its parent's client area, a top-level window on the
// screen with its frame included.
void place(Window &w, QRect r);

// Called when a top-level window has moved or changed size (by the program, the user or
// the window manager): a new frame brings the rectangle the window was given back, any
// other change is where the window now is.
void followFrame(Window &w);

// Makes an owned top-level window transient for its owner's window before it is shown, so
// that the window manager keeps it above its owner (a box owned by a dialog, above the dialog).
void keepAboveOwner(Window &w);

} // namespace kv::user
