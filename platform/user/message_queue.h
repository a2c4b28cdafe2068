// Internal to the windowing layer: the program's one message queue.
#pragma once

#include "platform/windows.h"

#include <functional>

namespace kv::user {

// Private message that carries an action of postAction; DispatchMessage runs it.
constexpr UINT KV_WM_ACTION = 0x03F0;

void postAction(std::function<void()> action);
// Drops every posted message and timer of a window being destroyed.
void forgetWindowMessages(HWND hwnd);

// Stops and forgets every timer (the application is going away).
void forgetAllTimers();

// Modal loops (dialogs, message boxes, file dialogs) currently running.
int modalDepth();
// Runs a modal loop until the window's dialog has ended or the window is gone. A WM_QUIT met
// on the way is posted again for the outer loop. Returns false when WM_QUIT ended it.
bool runModalLoop(HWND dialog);

} // namespace kv::user
