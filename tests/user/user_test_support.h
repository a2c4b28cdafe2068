// What the windowing tests share: a QApplication for the test program, a module of test
// resources, a main window whose procedure records what it receives, and a way to wait.
#pragma once

#include "platform/windows.h"

#include <functional>
#include <vector>

namespace user_test {

HINSTANCE instance();

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages that windows of the recording class and the recording dialog procedure got.
std::vector<Received> &received();
std::vector<Received> receivedOf(UINT message);

// A visible main window of the recording class with the test menu "TESTMENU".
HWND createMainWindow();

// Dialog procedure that records every message, and hands it to the test's handler.
extern std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> dialogHandler;
BOOL recordingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs the message loop until the condition holds or the time is up; true when it held.
bool runUntil(const std::function<bool()> &condition, int timeoutMs = 3000);

// Destroys every window left and forgets what was received.
void resetWindows();

} // namespace user_test
