// The poll frequency: entered in seconds in the dialog, held as the 16-bit millisecond interval
// of the poll timer.
#pragma once

#include "platform/windows.h"

#include <optional>

// The period when the field gives none (empty, 0, or no leading digits).
constexpr WORD kDefaultPollPeriodMs = 8000;
// The longest whole number of seconds a 16-bit millisecond interval holds.
constexpr long kLongestPollSeconds = 65;
// The field is read up to this many characters.
constexpr int kFrequencyFieldChars = 7;

// The period of a frequency text: blanks and tabs skipped, an optional sign, then the digits up
// to the first non-digit, in seconds (no digits: 0). 0 gives the default period. A negative
// number or one above kLongestPollSeconds has no period and gives nullopt: the caller refuses
// it instead of running the timer at a wrapped interval.
std::optional<WORD> ParsePollFrequency(LPCSTR text);
