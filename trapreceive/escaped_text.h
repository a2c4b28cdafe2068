// Text that a trap brings from the network, made fit to show in the dialog and to write into
// the trap log: every control byte (0x00 to 0x1F and 0x7F) is written as \xHH, two lower-case
// hex digits, so that a sender can neither break a report line to forge another nor send a
// terminal escape sequence to whoever reads the log. Every other byte stays as it came.
#pragma once

#include <cstddef>
#include <string_view>

// Writes the escaped text into field, a buffer of size bytes, terminated; an escape that would
// not fit whole is left out with everything after it. The length written.
std::size_t EscapeControlBytes(std::string_view text, char *field, std::size_t size);

template <std::size_t N>
std::size_t EscapeControlBytes(std::string_view text, char (&field)[N])
{
    return EscapeControlBytes(text, field, N);
}
