// The request pieces shared by the request tools: addressing, identifiers, bindings, the PDU
// and the release of all of them in one order.
#include "common/request_handles.h"

#include "common/agent_names.h"
#include "common/tool_frame.h"
#include "database/local_database.h"
#include "database/mib_variable_entry.h"

#include <cstring>

namespace {

constexpr LPCSTR kSourceEntity = "MyApp";

} // namespace

// Works on a partly built request, so a caller can use it after a failure at any step. Resetting
// the whole struct at the end clears handles and counts, which makes a repeated call harmless and
// the struct ready for the next request.
void RequestHandles::release()
{
    if (source)
        SnmpFreeEntity(source);
    if (destination)
        SnmpFreeEntity(destination);
    if (context)
        SnmpFreeContext(context);
    if (pdu)
        SnmpFreePdu(pdu);
    if (list)
        SnmpFreeVbl(list);
    // The two counts can differ: a get has identifiers but a valueCount of 0, so the loop runs to
    // the larger and tests each count by itself.
    for (DWORD i = 0; i < oidCount || i < valueCount; ++i) {
        if (i < oidCount)
            SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oids[i]);
        if (i < valueCount && valueBytes[i].empty())
            SnmpFreeDescriptor(values[i].syntax, &values[i].value);
        valueBytes[i] = {};
    }
    *this = RequestHandles{};
}

SNMPAPI_STATUS RequestHandles::releasePdu()
{
    if (!pdu)
        return SNMPAPI_SUCCESS;
    const SNMPAPI_STATUS result = SnmpFreePdu(pdu);
    // Cleared even when the free failed, so that release() does not try the same PDU again.
    pdu = 0;
    return result;
}

std::uint64_t ReplyTimeoutMs(HSNMP_ENTITY destination)
{
    smiTIMETICKS policy = 0, actual = 0;
    if (SnmpGetTimeout(destination, &policy, &actual) == SNMPAPI_FAILURE)
        return kTimeoutWithoutPolicyMs;
    // A policy of 500 gives 5000 ms. Widening before the multiplication keeps a large policy from
    // wrapping at 32 bits.
    return std::uint64_t{policy} * 10;
}

bool MakeRequestAddressing(RequestHandles &handles, HSNMP_SESSION session, LPCSTR agentText, LPSTR communityText,
                           smiOCTETS &contextDescriptor, std::uint64_t &timeoutMs, CallReport report,
                           const AddressingCallNames &names)
{
    // Names from the local database: the agent, "MyApp" and the community are translated.
    SnmpSetTranslateMode(SNMPAPI_TRANSLATED);

    handles.destination = SnmpStrToEntity(session, agentText);
    if (handles.destination == 0) {
        if (!SayAgentNameTooLong(gFrame.mainWindow, agentText, CurrentToolFrame().toolName))
            report(names.destination);
        return false;
    }

    timeoutMs = ReplyTimeoutMs(handles.destination);

    handles.source = SnmpStrToEntity(session, kSourceEntity);
    if (handles.source == 0) {
        report(names.source);
        return false;
    }

    contextDescriptor.len = static_cast<smiUINT32>(std::strlen(communityText));
    contextDescriptor.ptr = reinterpret_cast<smiLPBYTE>(communityText);
    handles.context = SnmpStrToContext(session, &contextDescriptor);
    if (handles.context == 0) {
        report("SnmpStrToContext");
        return false;
    }
    return true;
}

std::string VariableEntry(LPCSTR variableName, LPCSTR defaultEntry)
{
    char entry[kv::database::kMibVariableSize];
    GetPrivateProfileString(kv::database::kMibVariables, variableName, defaultEntry, entry, sizeof entry,
                            kv::database::kFileName);
    return entry;
}

std::string VariableOidText(LPCSTR variableName, LPCSTR defaultEntry)
{
    return kv::database::mibObjectIdentifier(VariableEntry(variableName, defaultEntry).c_str());
}

bool AddRequestOid(RequestHandles &handles, const std::string &oidText, CallReport report)
{
    // The row limit is tested first, so a sixth identifier never reaches the array; it is reported
    // under the same name as a refused text.
    if (handles.oidCount >= kRequestRowCount || SnmpStrToOid(oidText.c_str(), &handles.oids[handles.oidCount]) ==
                                                     SNMPAPI_FAILURE) {
        report("SnmpStrToOid");
        return false;
    }
    // Raised only on success, so release() frees no identifier that was never made.
    ++handles.oidCount;
    return true;
}

// Call it once after each successful AddRequestOid and before the next one: the row comes from
// oidCount, which must be at least 1. The third identifier, for example, has row 2 and becomes
// binding 3.
bool AddRequestBinding(RequestHandles &handles, HSNMP_SESSION session, smiVALUE &value, CallReport report)
{
    const DWORD row = handles.oidCount - 1;
    if (row == 0) {
        handles.list = SnmpCreateVbl(session, &handles.oids[0], &value);
        if (handles.list == 0) {
            report("SnmpCreateVbl");
            return false;
        }
    } else if (SnmpSetVb(handles.list, row + 1, &handles.oids[row], &value) == SNMPAPI_FAILURE) {
        report("SnmpSetVb");
        return false;
    }
    return true;
}

smiVALUE NullRequestValue()
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_NULL;
    value.value.empty = 0;
    return value;
}

// The list must already hold its bindings. The new PDU replaces handles.pdu without freeing an
// earlier one, so a tool that keeps its handles for further requests calls releasePdu() in
// between.
bool SendRequestPdu(RequestHandles &handles, HSNMP_SESSION session, smiINT pduType, smiINT32 requestId,
                    CallReport report)
{
    handles.pdu = SnmpCreatePdu(session, pduType, requestId, 0, 0, handles.list);
    if (handles.pdu == 0) {
        report("SnmpCreatePdu");
        return false;
    }
    if (SnmpSendMsg(session, handles.source, handles.destination, handles.context, handles.pdu) ==
        SNMPAPI_FAILURE) {
        // The PDU stays in handles after a failed send, as it does after a successful one, and is
        // freed by release() or releasePdu().
        report("SnmpSendMsg");
        return false;
    }
    return true;
}
