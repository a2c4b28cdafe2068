// The pieces of a request that every request tool builds the same way: the entities and
// context of the chosen agent and community, the identifiers and values of the chosen rows,
// the list and PDU made from them, and their release in one fixed order. What a tool does in
// between (which value a row carries, how a failure is shown) stays with the tool.
#pragma once

#include "common/winsnmp.h"
#include "platform/windows.h"

#include <cstdint>
#include <string>
#include <vector>

// Rows of a request: the dialogs offer five variables.
constexpr int kRequestRowCount = 5;

// Shows a failed WinSNMP call named by callName; each tool reports in its own form.
using CallReport = void (*)(LPCSTR callName);

// Every handle and descriptor one request makes. release() frees what was made, in the order
// entities (source, destination), context, PDU, list, then row by row from the first the
// identifier and (where the tool made one) the value; what was never made is skipped.
struct RequestHandles {
    HSNMP_ENTITY source = 0;
    HSNMP_ENTITY destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    HSNMP_VBL list = 0;
    smiOID oids[kRequestRowCount] = {};
    DWORD oidCount = 0;
    smiVALUE values[kRequestRowCount] = {};
    DWORD valueCount = 0; // values the tool made itself (a set's typed values); NULLs are not counted
    // The bytes of an octet-string value that the tool made itself: values[i] points into
    // valueBytes[i], which is freed in the value's place (the library did not allocate it).
    std::vector<smiBYTE> valueBytes[kRequestRowCount];

    void release();
    // Frees the PDU alone (a tool that keeps the rest for further requests); SnmpFreePdu's
    // result, or SNMPAPI_SUCCESS when there was none.
    SNMPAPI_STATUS releasePdu();
};

// The agent's policy time-out as the reply timer runs it: the policy in hundredths of a second
// times 10 ms, or this when the library knows none.
constexpr std::uint64_t kTimeoutWithoutPolicyMs = 8000;
// The reply time-out for a destination: its policy time-out, or kTimeoutWithoutPolicyMs when
// SnmpGetTimeout fails for it.
std::uint64_t ReplyTimeoutMs(HSNMP_ENTITY destination);

// The call names under which a failed entity or context is reported.
struct AddressingCallNames {
    LPCSTR destination;
    LPCSTR source;
};
// The get and set tools' names.
constexpr AddressingCallNames kRequestAddressingNames = {
    .destination = "SnmpStrToEntity - Dst",
    .source = "SnmpStrToEntity - Src",
};

// Switches the library to translated mode and makes the destination entity (the agent's name),
// reads its policy time-out into timeoutMs, then the source entity "MyApp" and the context of
// the community text, which contextDescriptor points to (it must outlive the request).
// A failure is reported under names.destination, names.source or "SnmpStrToContext" and
// returns false; release() then frees what was made. An agent text cut from a longer
// "Entities" name is said in the box of agent_names.h instead.
bool MakeRequestAddressing(RequestHandles &handles, HSNMP_SESSION session, LPCSTR agentText, LPSTR communityText,
                           smiOCTETS &contextDescriptor, std::uint64_t &timeoutMs, CallReport report,
                           const AddressingCallNames &names = kRequestAddressingNames);

// The object identifier text of a variable: the first field of its "MIB Variables" entry
// (leading commas skipped), the entry being defaultEntry when the variable has none. Empty when
// the entry holds no field at all.
std::string VariableOidText(LPCSTR variableName, LPCSTR defaultEntry);
// The whole "MIB Variables" entry of a variable (defaultEntry when it has none).
std::string VariableEntry(LPCSTR variableName, LPCSTR defaultEntry);

// Turns the next row's identifier text into handles.oids[handles.oidCount]. A text the library
// refuses (an empty one included) is reported as "SnmpStrToOid" and returns false.
bool AddRequestOid(RequestHandles &handles, const std::string &oidText, CallReport report);

// Appends the binding of the last identifier added with this value: the first one creates the
// list ("SnmpCreateVbl"), the others are appended to it ("SnmpSetVb").
bool AddRequestBinding(RequestHandles &handles, HSNMP_SESSION session, smiVALUE &value, CallReport report);

// The NULL value of a get's bindings.
smiVALUE NullRequestValue();

// Makes the PDU of the list ("SnmpCreatePdu") and sends it from source to destination in the
// context ("SnmpSendMsg").
bool SendRequestPdu(RequestHandles &handles, HSNMP_SESSION session, smiINT pduType, smiINT32 requestId,
                    CallReport report);
