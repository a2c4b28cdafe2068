// Starting and ending the library in a task, its modes, and the last errors.
#include "platform/winsnmp/hub_client.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/pending_requests.h"

using namespace kv::winsnmp;

namespace {

constexpr smiUINT32 kMajorVersion = 1;
constexpr smiUINT32 kMinorVersion = 1;

} // namespace

// Each successful call is matched by one SnmpCleanup. The first connects the task to the hub,
// starting the helper when none serves; without one it fails with SNMPAPI_TL_NOT_INITIALIZED.
SNMPAPI_STATUS SnmpStartup(smiLPUINT32 majorVersion, smiLPUINT32 minorVersion, smiLPUINT32 level,
                           smiLPUINT32 translateMode, smiLPUINT32 retransmitMode)
{
    Library &lib = Library::instance();
    if (!lib.started()) {
        if (!HubClient::instance().ensureConnected())
            return lib.failTask(SNMPAPI_TL_NOT_INITIALIZED);
        lib.translateMode = SNMPAPI_TRANSLATED;
        lib.retransmitMode = SNMPAPI_ON;
    }
    ++lib.startCount;
    if (majorVersion)
        *majorVersion = kMajorVersion;
    if (minorVersion)
        *minorVersion = kMinorVersion;
    if (level)
        *level = SNMPAPI_V2_SUPPORT;
    if (translateMode)
        *translateMode = lib.translateMode;
    if (retransmitMode)
        *retransmitMode = lib.retransmitMode;
    return SNMPAPI_SUCCESS;
}

// The last matching call releases every session and handle of the task and leaves the hub.
SNMPAPI_STATUS SnmpCleanup()
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (--lib.startCount > 0)
        return SNMPAPI_SUCCESS;
    PendingRequests::instance().clear();
    lib.releaseAll();
    HubClient::instance().disconnect();
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 mode)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (mode != SNMPAPI_TRANSLATED && mode != SNMPAPI_UNTRANSLATED_V1 && mode != SNMPAPI_UNTRANSLATED_V2)
        return lib.failTask(SNMPAPI_MODE_INVALID);
    lib.translateMode = mode;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetTranslateMode(smiLPUINT32 mode)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!mode)
        return lib.failTask(SNMPAPI_OPERATION_INVALID);
    *mode = lib.translateMode;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetRetransmitMode(smiUINT32 mode)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (mode != SNMPAPI_ON && mode != SNMPAPI_OFF)
        return lib.failTask(SNMPAPI_MODE_INVALID);
    lib.retransmitMode = mode;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetRetransmitMode(smiLPUINT32 mode)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!mode)
        return lib.failTask(SNMPAPI_OPERATION_INVALID);
    *mode = lib.retransmitMode;
    return SNMPAPI_SUCCESS;
}

// Session 0 gives the task's last error; an unknown session gives SNMPAPI_SESSION_INVALID.
SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session)
{
    Library &lib = Library::instance();
    if (session == 0)
        return lib.taskError;
    const Session *record = lib.sessions.find(session);
    if (!record)
        return SNMPAPI_SESSION_INVALID;
    return record->lastError;
}
