// Bytes of a received text that must not reach a screen or a log line as they are, as \xHH.
#include "platform/kernel/escaped_text.h"

namespace kv::kernel {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isEscaped(unsigned char c, EscapedBytes which)
{
    return c < 0x20 || c == 0x7F || (which == EscapedBytes::controlsAndNonAscii && c >= 0x80);
}

} // namespace

std::size_t EscapeControlBytes(std::string_view text, char *field, std::size_t size, EscapedBytes which)
{
    if (size == 0)
        return 0;
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isEscaped(byte, which)) {
            if (length + 1 >= size)
                break;
            field[length++] = c;
            continue;
        }
        if (length + 4 >= size)
            break;
        field[length++] = '\\';
        field[length++] = 'x';
        field[length++] = kHexDigits[byte >> 4];
        field[length++] = kHexDigits[byte & 0x0F];
    }
    field[length] = '\0';
    return length;
}

std::string escapedControlBytes(std::string_view text, EscapedBytes which)
{
    std::string escaped(text.size() * 4 + 1, '\0');
    escaped.resize(EscapeControlBytes(text, escaped.data(), escaped.size(), which));
    return escaped;
}

} // namespace kv::kernel
