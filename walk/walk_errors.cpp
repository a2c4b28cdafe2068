// The walk error boxes: the walk tool shows failed WinSNMP calls in plain message boxes of its
// own rather than through the utility library's reports. Each box is owned by the window that
// has the focus, has an OK button only, names the call in its caption and carries its text in
// the work text, filled by wsprintf.
#include "walk/walk_tool.h"

#include "util/kv_util.h"

void ShowWalkBox(LPCSTR text, LPCSTR caption)
{
    ShowPendingStatus();
    MessageBox(GetFocus(), text, caption, MB_OK);
}

void ShowWorkText(LPCSTR caption)
{
    ShowWalkBox(gWalk.workText, caption);
}

void ShowWalkFailure(LPCSTR callName, HSNMP_SESSION session)
{
    const smiUINT32 code = SnmpGetLastError(session);
    wsprintf(gWalk.workText, "SNMPAPI_FAILURE = %lu", static_cast<unsigned long>(code));
    // A request an SNMPv3 agent answered with a Report: the cause in the words of the kit's
    // error table, on a line of its own.
    if (IsReportError(code)) {
        char cause[48];
        KVWINSNMPERRTEXT(static_cast<WORD>(code), cause, sizeof cause);
        wsprintf(gWalk.workText, "SNMPAPI_FAILURE = %lu\n%s", static_cast<unsigned long>(code), cause);
    }
    ShowWorkText(callName);
}

void ShowReleaseFailure(LPCSTR callName, WORD handle)
{
    wsprintf(gWalk.workText, "SNMPAPI_FAILURE = %lu %u", static_cast<unsigned long>(SnmpGetLastError(0)),
             static_cast<unsigned>(handle));
    ShowWorkText(callName);
}

void ShowSendFailure(LPCSTR callName)
{
    wsprintf(gWalk.workText, "SNMPAPI_FAILURE = %lu %u %u", static_cast<unsigned long>(SnmpGetLastError(0)),
             static_cast<unsigned>(gWalk.managerEntity), static_cast<unsigned>(gWalk.agentEntity));
    ShowWorkText(callName);
}
