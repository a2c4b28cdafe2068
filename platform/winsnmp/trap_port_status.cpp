// The trap port's state as the hub tells it: every session with a trap registration keeps the
// latest and, when the port could not be opened or is not the one the helper's local database
// names now, gets its notification with KV_TRAPPORT_NOTICE, so that the receiving program can say
// so to its operator.
#include "platform/winsnmp/delivery.h"

using namespace kv::winsnmp;

namespace kv::winsnmp {

void deliverTrapPortStatus(const KvTrapPortStatus &status)
{
    // The helper that serves may have been started before TrapPort was changed: traps sent to
    // the port asked for now would be lost without a word.
    Library::instance().sessions.forEach([&](HSNMP_SESSION handle, Session &session) {
        if (session.registrations.empty())
            return;
        session.trapPort = status;
        if (status.error != 0 || status.port != status.configuredPort)
            PostMessage(session.window, session.message, handle, KV_TRAPPORT_NOTICE);
    });
}

} // namespace kv::winsnmp

SNMPAPI_STATUS KVWSNMPGETTRAPPORTSTATUS(HSNMP_SESSION session, KvTrapPortStatus *status)
{
    Library &lib = Library::instance();
    const Session *record = lib.sessions.find(session);
    if (record == nullptr)
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    if (status == nullptr)
        return lib.fail(session, SNMPAPI_OTHER_ERROR);
    *status = record->trapPort;
    return SNMPAPI_SUCCESS;
}
