// Tick count and the local clock, and the date and time forms the kit's logs write.
#include "platform/windows.h"

#include <chrono>
#include <cstdio>
#include <ctime>

// The boot-time clock counts from the system's start and goes on while it is suspended, as the
// tick count did; a peer that is sent it (the trap sender's time stamp) sees one uptime
// across every run of a program.
DWORD GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto milliseconds = static_cast<unsigned long long>(now.tv_sec) * 1000u +
                              static_cast<unsigned long long>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(milliseconds); // wraps at 2^32, after 49.7 days
}

void GetLocalTime(SYSTEMTIME *time)
{
    if (!time)
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    time->wMilliseconds =
        static_cast<WORD>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() % 1000);
}

namespace kv::kernel {

// Fields are taken modulo 100 so that each stays two digits and the text eight characters.
void formatLogDate(const SYSTEMTIME &time, char date[9])
{
    std::snprintf(date, 9, "%02u/%02u/%02u", time.wMonth % 100u, time.wDay % 100u, time.wYear % 100u);
}

void formatLogTime(const SYSTEMTIME &time, char clock[9])
{
    std::snprintf(clock, 9, "%02u:%02u:%02u", time.wHour % 100u, time.wMinute % 100u, time.wSecond % 100u);
}

} // namespace kv::kernel
