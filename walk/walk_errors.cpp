// The walk error boxes: the walk tool shows failed WinSNMP calls in plain message boxes of its
// own rather than through the utility library's reports. Each box is owned by the window that
// has the focus, has an OK button only, names the call in its caption and carries its text in
// the work text, filled by wsprintf.
#include "walk/walk_tool.h"

void ShowWorkText(LPCSTR caption)
{
    MessageBox(GetFocus(), gWalk.workText, caption, MB_OK);
}

void ShowWalkFailure(LPCSTR callName, HSNMP_SESSION session)
{
    wsprintf(gWalk.workText, "SNMPAPI_FAILURE = %lu", static_cast<unsigned long>(SnmpGetLastError(session)));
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
