// WinSock error codes of the C library's errno values and resolver failures. An errno that
// WinSock has no code for becomes WSAENETDOWN, WinSock's code for a failed network subsystem.
#include "platform/winsock/posix_socket.h"
#include "platform/winsock/winsock.h"

#include <cerrno>

namespace kv::winsock::posix {

// Translates failures of the BSD layer into WinSock codes, for the calls in winsock.cpp to store
// as the last error. One switch maps errno values one by one, folding those without a separate
// WinSock code into a near relative, so EPERM is reported like EACCES and ENFILE like EMFILE. The
// other maps resolver outcomes and hands over to the first when the failure came from the system.
// Both are pure functions that touch neither errno nor the stored last error.
int wsaErrorOfErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
#if EWOULDBLOCK != EAGAIN
    // Where the two names share one value, as on Linux, a second label would be a duplicate case
    // and fail to compile, so this one exists only when they differ.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    // Running out of memory is reported as running out of buffer space.
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    default: return WSAENETDOWN;
    }
}

int wsaErrorOfResolution(const HostAddresses &result)
{
    switch (result.failure) {
    case ResolveFailure::None: return 0;
    case ResolveFailure::HostNotFound: return WSAHOST_NOT_FOUND;
    case ResolveFailure::TryAgain: return WSATRY_AGAIN;
    case ResolveFailure::NoRecovery: return WSANO_RECOVERY;
    case ResolveFailure::NoData: return WSANO_DATA;
    // Here the resolver's status says only that a system call failed; the cause is the errno saved
    // in systemError.
    case ResolveFailure::System: return wsaErrorOfErrno(result.systemError);
    }
    // Reached only if failure holds a value outside the enumerators, since each of them returns
    // above.
    return WSANO_RECOVERY;
}

} // namespace kv::winsock::posix
