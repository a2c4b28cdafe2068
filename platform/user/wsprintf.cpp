// wsprintf: the C library's formatting into at most 1024 bytes, as the original's limit.
#include "platform/windows.h"

#include <cstdarg>
#include <cstdio>

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    constexpr int kLimit = 1024;
    if (!buffer || !format)
        return 0;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, kLimit, format, args);
    va_end(args);
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return written < kLimit ? written : kLimit - 1;
}
