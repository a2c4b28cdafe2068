// The helper's resources: its string table (window title, log file name, log line format,
// log messages and the WinSock error texts) and its icon, registered as module KV_WSOCK.
#pragma once

#include "platform/windows.h"

namespace kv::wsock {

constexpr char kModuleName[] = "KV_WSOCK";

// String ids. A WinSock error text has the error code as its id (10000 to 11004).
constexpr UINT IDS_TITLE = 1;
constexpr UINT IDS_LOG_FILE = 2;
constexpr UINT IDS_WSASTARTUP_FAILED = 3;
constexpr UINT IDS_SOCKET_FAILED = 4;
constexpr UINT IDS_BIND_FAILED = 6;
constexpr UINT IDS_LOG_FORMAT = 7;
constexpr UINT IDS_GETHOSTBYNAME_FAILED = 9;
constexpr UINT IDS_ASYNCSELECT_FAILED = 10;
constexpr UINT IDS_TRAP_READ_ERROR = 11;
constexpr UINT IDS_REQUEST_READ_ERROR = 12;
constexpr UINT IDS_REQUEST_WRITE_ERROR = 13;
constexpr UINT IDS_BUFFER_ALLOC_FAILED = 15;
constexpr UINT IDS_RECVFROM_FAILED = 16;
constexpr UINT IDS_EMPTY_QUEUE = 17;
constexpr UINT IDS_ZERO_SIZE_ENTRY = 18;
constexpr UINT IDS_INADDR_NONE = 20;
constexpr UINT IDS_SENDTO_FAILED = 21;
constexpr UINT IDS_ANOTHER_HELPER_SERVES = 22; // another helper already serves the library's hub
// Notes: one line each, with a value in place of the code and no WinSock text.
constexpr UINT IDS_TRAP_RECEIVE_BUFFER = 23; // the trap socket's receive buffer, in bytes
constexpr UINT IDS_SUMMARY_FORMAT = 24;      // text, how many were left out, over how many seconds
constexpr UINT IDS_HUB_DROPPED = 25;         // what the hub dropped, by kind, and since when
constexpr UINT IDS_HUB_BACKLOG_CUT = 26;     // a program whose backlog passed a bound
constexpr UINT IDS_HUB_IDLE_CLOSED = 27;     // connections that sent no first frame in time
constexpr UINT IDS_DATABASE_UNREADABLE = 28;  // KV_WSNMP.INI cannot be read at all: no socket is opened
constexpr UINT IDS_SETTING_UNUSABLE = 29;    // a value of [Transport] that cannot be used
constexpr UINT IDS_HUB_NO_DESCRIPTORS_CLOSED = 30; // out of descriptors, a silent connection closed for a program
constexpr UINT IDS_HOST_ADDRESS_UNRESOLVED = 31; // [Transport] HostAddress, with the file and value
constexpr UINT IDS_SOCKET_NOT_BOUND = 32;        // which socket, address and port; the WinSock error
constexpr UINT IDS_HUB_NOT_STARTED = 33;         // the hub cannot be made; the runtime folder
constexpr UINT IDS_HOST_ADDRESS_UNCLEAR = 34;     // control characters may hide [Transport] HostAddress
constexpr UINT IDS_HUB_NO_DESCRIPTORS_PAUSED = 35; // out of descriptors, none to close: listening rests
constexpr UINT IDS_HUB_OTHER_VERSION = 36;       // connections of programs of another hub protocol version
constexpr UINT IDS_HOST_NAME_UNRESOLVED = 40;    // a program's send to a host name that resolved to none
constexpr UINT IDS_NO_IPV6 = 41;                 // no IPv6 socket: the sockets take the IPv4 wildcard
constexpr UINT IDS_V3_NOTIFICATION_DROPPED = 45; // an SNMPv3 notification's cause, user, engine, sender

const KvModuleResources &helperResources();

} // namespace kv::wsock
