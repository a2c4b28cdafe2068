// The helper's string table and icon. The texts are the ones written to KV_WSOCK.LOG, so they
// stand exactly as the log's readers know them.
#include "transport/resources.h"

#include <iterator>

namespace kv::wsock {

namespace {

const KvStringEntry kStrings[] = {
    {1, "Kovrane WinSNMP/WinSock Server"},
    {2, "KV_WSOCK.LOG"},
    {3, "WSAStartup Failed"},
    {4, "Socket Creation Failed"},
    {6, "Binding of Socket Failed"},
    {7, "%s %s %s(%d)\r\n"},
    {8, "Gethostname Failed"},
    {9, "Gethostbyname Failed"},
    {10, "WSAAsyncSelect Failed"},
    {11, "TRAP FD_READ Notification Error"},
    {12, "SNMP FD_READ Notification Error"},
    {13, "SNMP FD_WRITE Notification Error"},
    {15, "GlobalAllocPtr Failed"},
    {16, "RecvFrom Failed"},
    {17, "Send Request On An Empty Queue"},
    {18, "Existing Queue Entry of Zero Size"},
    {20, "Send Request Resulted in INADDR_NONE"},
    {21, "SendTo Failed"},
    {22, "Another Helper Serves The Hub, This One Ends"},
    // Lines of the helper's own beyond the failures above
    {23, "Trap Socket Receive Buffer"},
    {24, "%s: %lu more in the last %lu s"},
    {25, "Hub Dropped"},
    {26, "Hub Cut Off A Program For Its Backlog"},
    {27, "Hub Closed Connections That Sent Nothing"},
    {28, "Local Database Not Readable, No Socket Opened"},
    {29, "Setting Not Usable, Default Taken"},
    {30, "Hub Out Of Descriptors, Closed A Connection That Sent Nothing"},
    {31, "Host Address Not Resolved"},
    {32, "Socket Not Bound"},
    {33, "Hub Not Started, No Private Runtime Folder Or Socket"},
    {34, "Host Address Unclear, No Socket Opened"},
    {35, "Hub Out Of Descriptors, Listening Paused"},
    {36, "Hub Refused Programs Of Another Protocol Version"},
    {40, "Host Name Not Resolved"},
    {41, "No IPv6 Socket, Both Sockets On The IPv4 Wildcard"},
    {45, "SNMPv3 Notification Dropped"},
    // WinSock error texts, by error code
    {10000, "[0 - WSABASEERR]] No Error"},
    {10004, "[10004 - WSAEINTR] Interrupted system call"},
    {10009, "[10009 - WSAEBADF] Bad file number"},
    {10013, "[10013 - WSAEACCES] Permission denied"},
    {10014, "[10014 - WSAEFAULT] Bad address"},
    {10022, "[10022 - WSAEINVAL] Invalid argument"},
    {10024, "[10024 - WSAEMFILE] Too many open files"},
    {10035, "[10035 - WSAEWOULDBLOCK] Operation would block"},
    {10036, "[10036 - WSAEINPROGRESS] Operation now in progress"},
    {10037, "[10037 - WSAEALREADY] Operation already in progress"},
    {10038, "[10038 - WSAENOTSOCK] Socket operation on non-socket"},
    {10039, "[10039 - WSAEDESTADDRREQ] Destination address required"},
    {10040, "[10040 - WSAEMSGSIZE] Message too long"},
    {10041, "[10041 - WSAEPROTOTYPE] Protocol wrong type for socket"},
    {10042, "[10042 - WSAENOPROTOOPT] Bad protocol option"},
    {10043, "[10043 - WSAEPROTONOSUPPORT] Protocol not supported"},
    {10044, "[10044 - WSAESOCKTNOSUPPORT] Socket type not supported"},
    {10045, "[10045 - WSAEOPNOTSUPP] Operation not supported on socket"},
    {10046, "[10046 - WSAEPFNOSUPPORT] Protocol family not supported"},
    {10047, "[10047 - WSAEAFNOSUPPORT] Address family not supported by protocol family"},
    {10048, "[10048 - WSAEADDRINUSE] Address already in use"},
    {10049, "[10049 - WSAEADDRNOTAVAIL] Can't assign requested address"},
    {10050, "[10050 - WSAENETDOWN] Network is down"},
    {10051, "[10051 - WSAENETUNREACH] Network is unreachable"},
    {10052, "[10052 - WSAENETRESET] Net dropped connection or reset"},
    {10053, "[10053 - WSAECONNABORTED] Software caused connection abort"},
    {10054, "[10054 - WSAECONNRESET] Connection reset by peer"},
    {10055, "[10055 - WSAENOBUFFS] No buffer space available"},
    {10056, "[10056 - WSAEISCONN] Socket is already connected"},
    {10057, "[10057 - WSAENOTCONN] Socket is not connected"},
    {10058, "[10058 - WSAESHUTDOWN] Can't send after socket shutdown"},
    {10059, "[10059 - WSAETOOMANYREFS] Too many references, can't splice"},
    {10060, "[10060 - WSAETIMEDOUT] Connection timed out"},
    {10061, "[10061 - WSAECONNREFUSED] Connection refused"},
    {10062, "[10062 - WSAELOOP] Too many levels of symbolic links"},
    {10063, "[10063 - WSAENAMETOOLONG] File name too long"},
    {10064, "[10064 - WSAEHOSTDOWN] Host is down"},
    {10065, "[10065 - WSAEHOSTUNREACH] No Route to Host"},
    {10066, "[10066 - WSAENOTEMPTY] Directory not empty"},
    {10067, "[10067 - WSAEPROCLIM] Too many processes"},
    {10068, "[10068 - WSAEUSERS] Too many users"},
    {10069, "[10069 - WSAEDQUOT] Disc Quota Exceeded"},
    {10070, "[10070 - WSAESTALE] Stale NFS file handle"},
    {10071, "[10071 - WSAEREMOTE] Too many levels of remote in path"},
    {10091, "[10091 - WSASYSNOTREADY] Network SubSystem is unavailable"},
    {10092, "[10092 - WSAVERNOTSUPPORTED] WINSOCK DLL Version out of range"},
    {10093, "[10093 - WSANOTINITIALIZED] Successful WSASTARTUP not yet performed"},
    {11001, "[11001 - WSAHOST_NOT_FOUND] Host not found"},
    {11002, "[11002 - WSATRY_AGAIN] Non-Authoritative Host not found"},
    {11003, "[11003 - WSANO_RECOVERY] Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "[11004 - WSANO_DATA] Valid name, no data record of requested type"},
};

// The icon goes by the module's name, the same constant that registerHelperClass() passes to
// LoadIcon. Both must keep using it, or the window class would ask for an icon that is not in this
// table.
const KvIconResource kIcons[] = {
    {kModuleName, "kv_wsock.png"},
};

// Joins the two tables into the one object that the platform layer is given. A new string or icon
// needs only a row in its table, as nothing here states a count. The tables stand above because
// their names must be declared before they are used here.
const KvModuleResources kResources = {
    .strings = kStrings,
    .icons = kIcons,
};

} // namespace

// main() hands this to KvProgramMain together with the module name, before helperWinMain runs, so
// that the window title and the log's texts can be loaded from the start. The object and its
// tables have static storage: the reference stays valid until the program ends, and the caller
// must not free it.
const KvModuleResources &helperResources()
{
    return kResources;
}

} // namespace kv::wsock
