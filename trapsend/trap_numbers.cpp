// The rules of the dialog's numeric fields (trap_numbers.h).
#include "trapsend/trap_numbers.h"

#include <cstdint>
#include <limits>

namespace {

LPCSTR skipBlanks(LPCSTR text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// Unlike std::isdigit, defined for negative char values too.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

smiUINT32 ReadTrapNumber(LPCSTR text)
{
    std::uint64_t number = 0;
    for (LPCSTR p = skipBlanks(text); isDigit(*p); ++p) {
        number = number * 10 + static_cast<std::uint64_t>(*p - '0');
        // Checked after each digit, so the next step reaches at most 4294967295 * 10 + 9, which 64
        // bits hold.
        if (number > std::numeric_limits<smiUINT32>::max())
            return std::numeric_limits<smiUINT32>::max();
    }
    return static_cast<smiUINT32>(number);
}

smiUINT32 ReadTimeStamp(LPCSTR text)
{
    LPCSTR p = skipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    smiUINT32 number = 0; // unsigned arithmetic wraps modulo 2^32
    for (; isDigit(*p); ++p)
        number = number * 10 + static_cast<smiUINT32>(*p - '0');
    // The sign is applied after wrapping: "-4294967295" gives 1.
    return negative ? 0u - number : number;
}

smiUINT32 SpecificForGeneric(smiUINT32 generic, smiUINT32 specific)
{
    // pressSend range-checks this result, so with generic 3 even a too-high specific passes as 0,
    // and buildBinding then adds no alarm text.
    return generic < kHighestGenericTrap ? 0 : specific;
}
