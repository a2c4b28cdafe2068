// The text the tools show for a received value: TimeTicks as days,hours:minutes:seconds.
// hundredths, every other syntax as the WinSNMP library's value-to-text extension writes it.
#pragma once

#include "common/winsnmp.h"

#include <cstddef>

inline constexpr std::size_t kTimeTicksTextSize = 16; // "497,2:27:52.95" at most, terminated

// Writes the value's text into the buffer of the given size, always terminated within it.
void FormatValueText(const smiVALUE *value, char *buffer, std::size_t size);

// Writes a count of hundredths of a second as "%lu,%lu:%lu:%lu.%lu" (days, hours, minutes,
// seconds, hundredths; no field padded).
void FormatTimeTicks(smiUINT32 ticks, char buffer[kTimeTicksTextSize]);
