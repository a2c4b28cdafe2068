// The local clock as a timestamp with milliseconds and the zone's offset from UTC, the form
// spreadsheets and scripts read without knowing where the file was written.
#include "platform/windows.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kv::kernel {

void formatLocalTimestamp(std::int64_t unixMilliseconds, char stamp[kLocalTimestampSize])
{
    // Floor division, so that a moment before 1970 still has milliseconds 0 to 999.
    std::int64_t seconds = unixMilliseconds / 1000;
    std::int64_t millis = unixMilliseconds % 1000;
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&moment, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // Every field is bounded to its width, so the text always fills exactly 29 characters.
    auto field = [](long value, unsigned modulus) { return static_cast<unsigned>(value) % modulus; };
    std::snprintf(stamp, kLocalTimestampSize, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02u:%02u",
                  field(local.tm_year + 1900L, 10000), field(local.tm_mon + 1L, 100), field(local.tm_mday, 100),
                  field(local.tm_hour, 100), field(local.tm_min, 100), field(local.tm_sec, 100), field(millis, 1000),
                  offsetMinutes < 0 ? '-' : '+', field(absolute / 60, 100), field(absolute % 60, 100));
}

void formatLocalTimestampNow(char stamp[kLocalTimestampSize])
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    formatLocalTimestamp(std::chrono::duration_cast<std::chrono::milliseconds>(now).count(), stamp);
}

} // namespace kv::kernel
