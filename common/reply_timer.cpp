// The reply timer, run in 16-bit pieces.
#include "common/reply_timer.h"

#include <algorithm>

namespace {

// The longest interval the window timer takes.
constexpr std::uint64_t kLongestTimerPieceMs = 0xFFFF;

} // namespace

bool ReplyTimer::start(HWND window, UINT timerId, std::uint64_t timeoutMs)
{
    // Must come before the members change, because stop() kills the timer by the old window and
    // id.
    stop();
    window_ = window;
    timerId_ = timerId;
    timeoutMs_ = timeoutMs;
    timeLeftMs_ = timeoutMs;
    running_ = armPiece();
    if (!running_)
        timeLeftMs_ = 0;
    return running_;
}

bool ReplyTimer::armPiece()
{
    // A time-out of 150000 ms runs as 65535, 65535 and 18930. Zero still gets a 1 ms piece, and
    // the min below then keeps the unsigned remainder from wrapping.
    const std::uint64_t piece = std::clamp<std::uint64_t>(timeLeftMs_, 1, kLongestTimerPieceMs);
    timeLeftMs_ -= std::min(piece, timeLeftMs_);
    return SetTimer(window_, timerId_, static_cast<UINT>(piece), nullptr) != 0;
}

bool ReplyTimer::expired()
{
    // A WM_TIMER handled after stop() is not taken for a time-out.
    if (!running_)
        return false;
    if (timeLeftMs_ > 0 && armPiece())
        return false;
    stop();
    return true;
}

void ReplyTimer::stop()
{
    if (!running_)
        return;
    KillTimer(window_, timerId_);
    running_ = false;
    timeLeftMs_ = 0;
}
