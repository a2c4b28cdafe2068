// The helper's window: class KV_WSOCK, the window procedure that serves the library's requests
// and the WinSock notifications, and the program's start-up and message loop.
#pragma once

#include "platform/windows.h"
#include "transport/transport.h"

namespace kv::wsock {

ATOM registerHelperClass(HINSTANCE instance);
// The helper window titled from string 1, shown minimised without activation; 0 on failure.
HWND createHelperWindow(HINSTANCE instance);
// The transport the window procedure drives (null: requests are passed to DefWindowProc).
void serveTransport(Transport *transport);

// The helper window's procedure. A function named like the Win16 procedure type, so it lives
// in this namespace only.
LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The helper's main entry (for KvProgramMain): exit code 0 in every case.
int helperWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd);

} // namespace kv::wsock
