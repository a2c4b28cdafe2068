// Sending one SNMPv1 trap with the stored values: the binding list (the alarm text under the
// enterprise identifier when the trap has a specific number), the agent address, the
// community, the two entities, the trap PDU and its SNMPv1 fields, the send, then the release
// of everything made, in a fixed order.
//
// Every step that fails stops the send, and the failure is shown in a box owned by the window
// that has the focus, captioned with the call's name: a trap that does not go out is never
// silent. An empty agent address is no failure: the trap then names 0.0.0.0 as its agent, as
// an agent that does not know its own address does, and is sent from the station's own
// address. The manager address is a.b.c.d, [v6] or a bare IPv6 address, or a host name (of
// either family, resolved when the trap is sent), each with :port for a receiver on another
// port than 162 (not a bare IPv6 address, whose colons leave no room for one).
#include "trapsend/alert_tool.h"

#include "common/tool_frame.h"

#include <cstring>

namespace {

// Everything one send makes, released right after it was sent or failed: entities, context,
// list, PDU, then the descriptors. What was never made is skipped.
struct TrapHandles {
    HSNMP_ENTITY source = 0;
    HSNMP_ENTITY destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_VBL list = 0;
    HSNMP_PDU pdu = 0;
    smiOID enterprise = {};
    smiVALUE agentAddress = {};
    smiOCTETS community = {};

    void release()
    {
        if (source)
            SnmpFreeEntity(source);
        if (destination)
            SnmpFreeEntity(destination);
        if (context)
            SnmpFreeContext(context);
        if (list)
            SnmpFreeVbl(list);
        if (pdu)
            SnmpFreePdu(pdu);
        if (enterprise.ptr)
            SnmpFreeDescriptor(SNMP_SYNTAX_OID, &enterprise);
        if (agentAddress.value.string.ptr)
            SnmpFreeDescriptor(SNMP_SYNTAX_IPADDR, &agentAddress.value.string);
        if (community.ptr)
            SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
    }
};

// The failure box: "SNMPAPI_FAILURE = <last error>", captioned with the call. Calls made for
// a session give the session's error; the others (identifiers, addresses, text) the task's.
bool failed(LPCSTR callName, HSNMP_SESSION errorSession)
{
    char text[48];
    wsprintf(text, "SNMPAPI_FAILURE = %lu", static_cast<unsigned long>(SnmpGetLastError(errorSession)));
    MessageBox(GetFocus(), text, callName, MB_OK);
    return false;
}

bool buildBinding(TrapHandles &handles)
{
    handles.list = SnmpCreateVbl(gFrame.session, nullptr, nullptr);
    if (handles.list == 0)
        return failed("SnmpCreateVbl", gFrame.session);
    if (SnmpStrToOid(gAlert.enterprise, &handles.enterprise) == SNMPAPI_FAILURE)
        return failed("SnmpStrToOid", 0);
    if (gAlert.specific == 0)
        return true;
    // The alarm text travels without its terminator.
    smiVALUE alarm{};
    alarm.syntax = SNMP_SYNTAX_OCTETS;
    alarm.value.string.len = static_cast<smiUINT32>(std::strlen(gAlert.alarmText));
    alarm.value.string.ptr = reinterpret_cast<smiLPBYTE>(gAlert.alarmText);
    if (SnmpSetVb(handles.list, 1, &handles.enterprise, &alarm) == SNMPAPI_FAILURE)
        return failed("SnmpSetVb", gFrame.session);
    return true;
}

bool sendTrap(TrapHandles &handles)
{
    if (!buildBinding(handles))
        return false;

    // An empty address value stands for 0.0.0.0.
    handles.agentAddress.syntax = SNMP_SYNTAX_IPADDR;
    const bool agentNamed = gAlert.agentAddress[0] != '\0';
    if (agentNamed && KVWSNMPSTRTOIPADDR(gAlert.agentAddress, &handles.agentAddress) == SNMPAPI_FAILURE)
        return failed("KVWSNMPSTRTOIPADDR", 0);

    if (KVWSNMPSTRTOOCTETS(gAlert.community, &handles.community) == SNMPAPI_FAILURE)
        return failed("KVWSNMPSTRTOOCTETS", 0);
    handles.context = SnmpStrToContext(gFrame.session, &handles.community);
    if (handles.context == 0)
        return failed("SnmpStrToContext", gFrame.session);

    // Without an agent address the library sends from the station itself (source 0).
    if (agentNamed) {
        handles.source = SnmpStrToEntity(gFrame.session, gAlert.agentAddress);
        if (handles.source == 0)
            return failed("SnmpStrToEntity - Src", gFrame.session);
    }
    handles.destination = SnmpStrToEntity(gFrame.session, gAlert.managerAddress);
    if (handles.destination == 0)
        return failed("SnmpStrToEntity - Dst", gFrame.session);

    handles.pdu = SnmpCreatePdu(gFrame.session, SNMP_PDU_V1TRAP, 0, 0, 0, handles.list);
    if (handles.pdu == 0)
        return failed("SnmpCreatePdu", gFrame.session);
    if (KVWSNMPSETV1TRAPPDUDATA(handles.pdu, &handles.enterprise, &handles.agentAddress, &gAlert.generic,
                                &gAlert.specific, &gAlert.timeStamp) == SNMPAPI_FAILURE)
        return failed("KVWSNMPSETV1TRAPPDUDATA", gFrame.session);

    if (SnmpSendMsg(gFrame.session, handles.source, handles.destination, handles.context, handles.pdu) ==
        SNMPAPI_FAILURE)
        return failed("SnmpSendMsg", gFrame.session);
    return true;
}

} // namespace

DWORD SendTrap()
{
    TrapHandles handles;
    const bool sent = sendTrap(handles);
    handles.release();
    return sent ? 1 : 0;
}
