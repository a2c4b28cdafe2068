// The poll tool's 16-bit counts and their text.
#include "poll/poll_counter.h"

void PollCounter::text(char (&buffer)[kPollCounterTextSize]) const
{
    wsprintf(buffer, "%u", static_cast<unsigned>(value_));
}

void PollCounter::show(HWND dialog, int field) const
{
    if (dialog == 0)
        return;
    char buffer[kPollCounterTextSize];
    text(buffer);
    SetDlgItemText(dialog, field, buffer);
}
