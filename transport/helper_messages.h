// The helper window's message numbers: its own WinSock notifications, the four requests the
// WinSNMP library posts once the helper has registered, and the hub's report for the log.
#pragma once

#include "platform/windows.h"

namespace kv::wsock {

constexpr UINT WM_TRAP_SOCKET_EVENT = 1035;    // WinSock, trap socket: FD_READ
constexpr UINT WM_REQUEST_SOCKET_EVENT = 1036; // WinSock and the helper itself: FD_READ, FD_WRITE
constexpr UINT WM_SEND_REQUEST = 1037;         // lParam: KvSendRequest *
constexpr UINT WM_OPEN_TRAP_PORT = 1038;
constexpr UINT WM_CLOSE_TRAP_PORT = 1039;
constexpr UINT WM_SHUT_DOWN = 1040;
constexpr UINT WM_HUB_REPORT = 1041;           // the hub has dropped or cut off something

} // namespace kv::wsock
