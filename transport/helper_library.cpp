/*
 * Passes the calls of the helper on to the exported KVWSNMP functions of the WinSNMP library
 * through one shared object. The object keeps no state of its own, so whatever lasts between calls
 * is held by the library.
 */
#include "transport/helper_library.h"

namespace kv::wsock {

namespace {

class WinSnmpLibrary final : public HelperLibrary {
public:
    HelperRegistration registerHelper(HWND helper, UINT sendRequest, UINT openTrapPort, UINT closeTrapPort,
                                      UINT shutDown, UINT hubReport) override
    {
        if (KVWSNMPREGISTERHELPER(helper, sendRequest, openTrapPort, closeTrapPort, shutDown, hubReport) !=
            SNMPAPI_FAILURE)
            return HelperRegistration::registered;
        // The error is read straight after the failed call, before another can replace it. Only
        // SNMPAPI_TL_IN_USE means that another helper serves the hub.
        return SnmpGetLastError(0) == SNMPAPI_TL_IN_USE ? HelperRegistration::anotherHelperServes
                                                         : HelperRegistration::hubUnavailable;
    }
    void sendComplete(KvSendRequest *request) override { KVWSNMPSENDCOMPLETE(request); }
    void responseReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        KVWSNMPRESPONSERECEIVED(data, count, sender, port);
    }
    void responseTooBig(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        KVWSNMPRESPONSETOOBIG(data, count, sender, port);
    }
    void trapReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        KVWSNMPTRAPRECEIVED(data, count, sender, port);
    }
    void helperClosing() override { KVWSNMPHELPERCLOSING(); }
    void trapPortStatus(UINT port, UINT error) override { KVWSNMPTRAPPORTSTATUS(port, error); }
    KvHubReport takeHubReport() override
    {
        // Zeroed first, so a field the library leaves alone reads as zero.
        KvHubReport report{};
        KVWSNMPTAKEHUBREPORT(&report);
        return report;
    }
};

} // namespace

HelperLibrary &winsnmpLibrary()
{
    // Made on the first call and shared by all callers, who must not delete it.
    static WinSnmpLibrary library;
    return library;
}

} // namespace kv::wsock
