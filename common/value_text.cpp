#include "common/value_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void FormatTimeTicks(smiUINT32 ticks, char buffer[kTimeTicksTextSize])
{
    const unsigned long days = ticks / 8640000u;
    smiUINT32 rest = ticks % 8640000u;
    const unsigned long hours = rest / 360000u;
    rest %= 360000u;
    const unsigned long minutes = rest / 6000u;
    rest %= 6000u;
    const unsigned long seconds = rest / 100u;
    const unsigned long hundredths = rest % 100u;
    std::snprintf(buffer, kTimeTicksTextSize, "%lu,%lu:%lu:%lu.%lu", days, hours, minutes, seconds, hundredths);
}

// The syntax is compared as the full 32-bit tag: a tag with 0x43 in its low bits and other
// bits set is not TimeTicks. A buffer smaller than the TimeTicks text gets the text cut.
void FormatValueText(const smiVALUE *value, char *buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    if (!value) {
        buffer[0] = '\0';
        return;
    }
    if (value->syntax == SNMP_SYNTAX_TIMETICKS) {
        char ticks[kTimeTicksTextSize];
        FormatTimeTicks(value->value.uNumber, ticks);
        const std::size_t length = std::min(std::strlen(ticks), size - 1);
        std::memcpy(buffer, ticks, length);
        buffer[length] = '\0';
        return;
    }
    buffer[0] = '\0'; // the library's result is not looked at: a failure leaves an empty text
    KVWSNMPVALUETOSTR(value, static_cast<smiUINT32>(size), buffer);
}
