// Internal to the windowing layer: what Qt's input events become: focus changes
// (WM_SETFOCUS / WM_KILLFOCUS and the controls' focus notifications), the dialog keys
// Enter and Escape, and system colour changes.
#pragma once

#include "platform/windows.h"

namespace kv::user {

// Installs the application-wide event filter once a QApplication exists.
void installInputEvents();
// Records that a window has the focus now, telling the old and the new focus window.
void noteFocus(HWND hwnd);
// F1 pressed in a window: WM_KEYDOWN VK_F1 to its top-level window. False when it is no window.
bool pressHelpKey(HWND hwnd);
void forgetFocus(HWND hwnd);

} // namespace kv::user
