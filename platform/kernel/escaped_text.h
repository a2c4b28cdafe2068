// Text that comes from the network, made fit to show in a dialog and to write into a log line:
// every control byte (0x00 to 0x1F and 0x7F) is written as \xHH, two lower-case hex digits, so
// that a sender can neither break a line to forge another nor send a terminal escape sequence
// to whoever reads the log. Names that must be plain ASCII (SNMPv3 user names) have their bytes
// of 0x80 and above escaped too; elsewhere those bytes stay, so UTF-8 text still shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::kernel {

enum class EscapedBytes { controls, controlsAndNonAscii };

// Writes the escaped text into field, a buffer of size bytes, terminated; an escape that would
// not fit whole is left out with everything after it. The length written.
std::size_t EscapeControlBytes(std::string_view text, char *field, std::size_t size,
                               EscapedBytes which = EscapedBytes::controls);

template <std::size_t N>
std::size_t EscapeControlBytes(std::string_view text, char (&field)[N])
{
    return EscapeControlBytes(text, field, N);
}

// The whole text escaped, however long it grows.
std::string escapedControlBytes(std::string_view text, EscapedBytes which = EscapedBytes::controls);

} // namespace kv::kernel
