// The "Polls:" and "Replies:" counts: 16 bits, so after 65535 comes 0, shown as unsigned
// decimal text.
#pragma once

#include "platform/windows.h"

// "65535" and the terminator.
constexpr int kPollCounterTextSize = 6;

class PollCounter {
public:
    void reset() { value_ = 0; }
    void advance() { value_ = static_cast<WORD>(value_ + 1); }
    WORD value() const { return value_; }
    void text(char (&buffer)[kPollCounterTextSize]) const;
    // Writes the text into a field of the dialog (none when the dialog is 0).
    void show(HWND dialog, int field) const;

private:
    WORD value_ = 0;
};
