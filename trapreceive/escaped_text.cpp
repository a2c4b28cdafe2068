// Control bytes of a received text as \xHH.
#include "trapreceive/escaped_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

} // namespace

std::size_t EscapeControlBytes(std::string_view text, char *field, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isControlByte(byte)) {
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
