// The window a benchmark opens its WinSNMP session on (with kNotification): it counts the
// session's notifications, and waitNotification runs the message loop until the next one.
#pragma once

#include "platform/windows.h"

#include <chrono>

namespace kv::bench {

constexpr UINT kNotification = WM_USER + 100;

namespace detail {
inline int notifications = 0;

inline LRESULT notificationWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNotification) {
        ++notifications;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
} // namespace detail

inline HWND createNotificationWindow()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = detail::notificationWindowProc;
    wc.lpszClassName = "KV_BENCH_SESSION";
    RegisterClass(&wc);
    return CreateWindow("KV_BENCH_SESSION", "bench session", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);
}

// Whether a notification came within the time.
inline bool waitNotification(std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const int before = detail::notifications;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MSG msg{};
    while (detail::notifications == before && std::chrono::steady_clock::now() < deadline) {
        if (GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
    }
    return detail::notifications != before;
}

} // namespace kv::bench
