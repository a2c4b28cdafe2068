// Turning the frequency field into the poll timer's period.
#include "poll/poll_frequency.h"

std::optional<WORD> ParsePollFrequency(LPCSTR text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The caller reads at most kFrequencyFieldChars characters, so the number cannot overflow;
    // the bound below still stops the digits as soon as they are out of range.
    long seconds = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        seconds = seconds * 10 + (*p - '0');
        if (seconds > kLongestPollSeconds)
            return std::nullopt;
    }
    if (seconds == 0)
        return kDefaultPollPeriodMs;
    if (negative)
        return std::nullopt;
    return static_cast<WORD>(seconds * 1000);
}
