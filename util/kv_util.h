// KV_UTIL: the kit's shared error reporting (message box and error log) and its About box.
#pragma once

#include "platform/windows.h"

// Reports a nonzero error status of a response: box "SNMP error in <class>" titled
// "<status name> in Variable #<index>", logged to the file named by SNMPErrorLogFileName.
// Returns 0 for status 0 or when the line was logged, -1 when the log could not be written,
// else the message box's result.
int KVSNMPERRMESSAGE(HWND window, WORD status, short index);

// Reports a failed WinSNMP call by its last-error code: box "WinSNMP error in <class>
// calling <call>" titled with the error text, logged to WINSNMPErrorLogFileName. Results as
// KVSNMPERRMESSAGE. A refused SNMPv3 user (SNMPAPI_USER_REFUSED) has had its box from the
// library: it is only logged, and the result is IDOK when no log is named.
int KVWINSNMPERRMESSAGE(HWND window, LPCSTR callName, WORD code);

// Copies the WinSNMP error text of the code (the title KVWINSNMPERRMESSAGE gives its box) into
// the buffer, terminated within size; its length, 0 when the table has no text for the code.
int KVWINSNMPERRTEXT(WORD code, LPSTR buffer, int size);

// Shows the kit's About box over the owner, titled with the text; 1 when it is closed, -1
// when it cannot be created.
int KVABOUT(HWND owner, LPCSTR title);

// The About box's dialog procedure.
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
