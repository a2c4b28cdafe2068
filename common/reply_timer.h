// The reply timer of a request tool: timer 1 of the main window, run for the agent's whole
// policy time-out. The window timer takes a 16-bit interval, so a longer time-out runs in
// pieces until all of it has passed: the operator waits as long as the agent's entry asks for.
#pragma once

#include "platform/windows.h"

#include <cstdint>

class ReplyTimer {
public:
    // Starts the first piece of a time-out of timeoutMs; false when SetTimer fails (the timer
    // then does not run).
    bool start(HWND window, UINT timerId, std::uint64_t timeoutMs);
    // At WM_TIMER of a running timer: true when the whole time-out has passed (the timer is then
    // stopped), false when another piece was started. A piece that cannot be started ends the
    // wait now rather than never.
    bool expired();
    void stop();
    bool running() const { return running_; }
    // The whole time-out of the last start, for the time-out's text.
    std::uint64_t timeoutMs() const { return timeoutMs_; }

private:
    bool armPiece();

    HWND window_ = 0;
    UINT timerId_ = 0;
    bool running_ = false;
    std::uint64_t timeoutMs_ = 0;
    std::uint64_t timeLeftMs_ = 0; // still to run after the current piece
};
