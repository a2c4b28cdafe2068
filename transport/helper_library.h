// The WinSNMP library as the helper calls it: the transport extensions (1000 to 1004), a reply
// too long for the receive buffer, the hub's report and what came of opening the trap port.
// An interface, so that the helper's window procedure can be driven against a recording
// library in tests; winsnmpLibrary() is the real one.
#pragma once

#include "common/winsnmp.h"

namespace kv::wsock {

// What came of the helper's registration.
enum class HelperRegistration { registered, anotherHelperServes, hubUnavailable };

class HelperLibrary {
public:
    virtual ~HelperLibrary() = default;
    // KVWSNMPREGISTERHELPER: the library's hub is this helper's, or another helper already
    // serves it, or it cannot be made (no private runtime folder, a lock or socket that fails).
    virtual HelperRegistration registerHelper(HWND helper, UINT sendRequest, UINT openTrapPort, UINT closeTrapPort, UINT shutDown,
                                UINT hubReport) = 0;
    virtual void sendComplete(KvSendRequest *request) = 0;                                 // KVWSNMPSENDCOMPLETE
    virtual void responseReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) = 0; // KVWSNMPRESPONSERECEIVED
    virtual void responseTooBig(const void *data, smiUINT32 count, LPCSTR sender, UINT port) = 0;   // KVWSNMPRESPONSETOOBIG
    virtual void trapReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) = 0;     // KVWSNMPTRAPRECEIVED
    virtual void helperClosing() = 0;                                                     // KVWSNMPHELPERCLOSING
    virtual KvHubReport takeHubReport() = 0;                                               // KVWSNMPTAKEHUBREPORT
    virtual void trapPortStatus(UINT port, UINT error) = 0;                                 // KVWSNMPTRAPPORTSTATUS
};

HelperLibrary &winsnmpLibrary();

} // namespace kv::wsock
