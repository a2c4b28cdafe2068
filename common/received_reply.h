// Taking a reply off a session and reading its bindings, the same steps in every request tool.
// What a tool checks in between (the PDU type, the error status, the request id) and how it
// shows it stays with the tool.
#pragma once

#include "common/request_handles.h"

// A PDU taken off the session with its fields. release() frees the PDU and its list.
struct ReceivedReply {
    HSNMP_PDU pdu = 0;
    smiINT type = 0;
    smiINT32 requestId = 0;
    smiINT errorStatus = 0;
    smiINT errorIndex = 0;
    HSNMP_VBL list = 0;

    void release();
};

// SnmpRecvMsg and SnmpGetPduData. A failure is reported as "SnmpRecvMsg" or "SnmpGetPduData"
// (the PDU then freed) and returns false.
bool ReceiveReply(HSNMP_SESSION session, ReceivedReply &reply, CallReport report);

// Counts the reply's bindings and reads the values of the first ones, at most `capacity`, into
// values (each binding's name released at once). Returns the number of bindings in the reply.
// On failure it reports "SnmpCountVbl" (no binding) or "SnmpGetVb", releases the reply (PDU,
// list) and then the values read before the failing one, and returns 0.
DWORD ReadReplyValues(ReceivedReply &reply, smiVALUE *values, DWORD capacity, CallReport report);

// The get and set tools' reading of a reply: a PDU of another type than a response is shown in
// the box "Pdu type not response" / "SNMP_ERROR" owned by owner, and read all the same; a
// nonzero error status goes to KVSNMPERRMESSAGE (owner, status, index); otherwise the values
// are read as by ReadReplyValues. The reply is released. Returns the reply's binding count, 0
// after an error status or a failure.
DWORD ReadResponseValues(ReceivedReply &reply, HWND owner, smiVALUE *values, DWORD capacity, CallReport report);

// Releases values read by ReadReplyValues.
void ReleaseReplyValues(smiVALUE *values, DWORD count);
