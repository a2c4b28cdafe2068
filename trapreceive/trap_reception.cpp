// Receiving one trap: the WinSNMP calls that take it out of the session, in the order the
// library hands its parts over, then the decoding, the count, the screen and the report. A call
// that fails is reported and the trap is dropped uncounted; the receiver stays registered.
//
// The trap is decoded into a record of its own and becomes the latest trap only once it was
// received whole: a message box shown on the way runs a message loop in which further traps
// are handled, and those must not mix their fields into this one.
#include "trapreceive/traps_tool.h"
#include "trapreceive/trap_port_notice.h"

#include "common/tool_frame.h"

#include <algorithm>

namespace {

void report(LPCSTR callName)
{
    ReportWinSnmpError(callName, gFrame.session);
}

void showFailure(LPCSTR caption, unsigned long number)
{
    char text[48];
    wsprintf(text, "SNMPAPI_FAILURE = %lu", number);
    MessageBox(gFrame.mainWindow, text, caption, MB_OK);
}

// An SNMPv2c inform is shown and reported as a trap (the library answers it); any other type
// than a trap's is pointed out, and the PDU is decoded all the same.
void checkPduType(smiINT type)
{
    if (type != SNMP_PDU_TRAP && type != SNMP_PDU_INFORM)
        showFailure("SNMP PDU Type", static_cast<unsigned long>(static_cast<smiUINT32>(type)));
}

// Releases the descriptors SnmpGetVb made for the bindings; a failure on a name, an OCTET
// STRING or an OBJECT IDENTIFIER is pointed out, and the others are still released. Values of
// other syntaxes that hold memory (IpAddress, Opaque) are released too, without a word.
void releaseBindings(TrapBinding *bindings, smiUINT32 count, bool reportFailures)
{
    for (smiUINT32 i = 0; i < count; ++i) {
        if (SnmpFreeDescriptor(SNMP_SYNTAX_OID, &bindings[i].name) == SNMPAPI_FAILURE && reportFailures)
            showFailure("SnmpFreeDesriptor - dRName", SnmpGetLastError(gFrame.session));
        const smiUINT32 syntax = bindings[i].value.syntax;
        const bool pointedOut = syntax == SNMP_SYNTAX_OCTETS || syntax == SNMP_SYNTAX_OID;
        if (SnmpFreeDescriptor(syntax, &bindings[i].value.value) == SNMPAPI_FAILURE && pointedOut && reportFailures)
            showFailure("SnmpFreeDesriptor - sRValue", SnmpGetLastError(gFrame.session));
    }
}

// The entity as text; false when SnmpEntityToStr failed (reported).
bool entityText(HSNMP_ENTITY entity, char (&text)[kEntityTextSize], LPCSTR callName)
{
    if (entity == 0)
        return true;
    if (SnmpEntityToStr(entity, kEntityTextSize, text) == SNMPAPI_FAILURE) {
        report(callName);
        return false;
    }
    SnmpFreeEntity(entity);
    return true;
}

// Takes the trap's bindings out of the list and decodes the trap; false when a call failed
// (reported).
bool decodeBindings(TrapPduData &trap, HSNMP_VBL list, TrapRecord &record)
{
    trap.bindingCount = SnmpCountVbl(list);
    if (trap.bindingCount == 0) {
        report("SnmpCountVbl");
        return false;
    }
    TrapBinding bindings[kMaxTrapBindings] = {};
    const smiUINT32 read = std::min(trap.bindingCount, kMaxTrapBindings);
    for (smiUINT32 i = 0; i < read; ++i) {
        if (SnmpGetVb(list, i + 1, &bindings[i].name, &bindings[i].value) == SNMPAPI_FAILURE) {
            report("SnmpGetVb");
            releaseBindings(bindings, i, false);
            return false;
        }
    }
    trap.bindings = bindings;
    DecodeTrap(trap, record);
    trap.bindings = nullptr;
    releaseBindings(bindings, read, true);
    if (SnmpFreeVbl(list) == SNMPAPI_FAILURE) {
        report("SnmpFreeVbl");
        return false;
    }
    return true;
}

// Receives and decodes one trap into the record; false when it failed (reported).
bool receiveTrap(TrapRecord &record)
{
    TrapPduData trap{};
    HSNMP_PDU pdu = 0;
    if (SnmpRecvMsg(gFrame.session, &trap.source, &trap.destination, &trap.context, &pdu) == SNMPAPI_FAILURE) {
        report("SnmpRecvMsg");
        return false;
    }
    char sourceAddress[kEntityTextSize] = {};
    char destinationAddress[kEntityTextSize] = {};
    if (!entityText(trap.source, sourceAddress, "SnmpEntityToStr - Src") ||
        !entityText(trap.destination, destinationAddress, "SnmpEntityToStr - Dst"))
        return false;
    trap.sourceAddress = trap.source != 0 ? sourceAddress : nullptr;
    trap.destinationAddress = trap.destination != 0 ? destinationAddress : nullptr;

    smiOCTETS community{};
    if (trap.context != 0) {
        if (SnmpContextToStr(trap.context, &community) == SNMPAPI_FAILURE) {
            report("SnmpContextToStr");
            return false;
        }
        SnmpFreeContext(trap.context);
        trap.community = &community;
    }
    // The community's bytes are decoded with the rest and released once the trap is decoded.
    const auto releaseCommunity = [&community, &trap] {
        if (trap.community)
            SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
    };

    HSNMP_VBL list = 0;
    smiINT errorStatus = 0, errorIndex = 0;
    if (SnmpGetPduData(pdu, &trap.pduType, &trap.requestId, &errorStatus, &errorIndex, &list) == SNMPAPI_FAILURE) {
        report("SnmpGetPduData");
        releaseCommunity();
        return false;
    }
    if (SnmpFreePdu(pdu) == SNMPAPI_FAILURE) {
        report("SnmpFreePdu");
        releaseCommunity();
        return false;
    }
    checkPduType(trap.pduType);
    const bool decoded = decodeBindings(trap, list, record);
    releaseCommunity();
    return decoded;
}

} // namespace

LRESULT ReceiveTrap(WPARAM, LPARAM lParam)
{
    if (lParam == KV_TRAPPORT_NOTICE) {
        ShowTrapPortNotice();
        return 0;
    }
    // Traps the hub could not keep for this receiver while it fell behind: counted in the log,
    // with nothing to receive.
    if (lParam == KVWSNMP_TRAPS_LOST) {
        smiUINT32 lost = 0;
        if (KVWSNMPTAKELOSTTRAPS(&lost) != SNMPAPI_FAILURE && lost > 0 && gTraps.logOn)
            WriteLostTrapsLine(lost);
        return 0;
    }
    TrapRecord record = gTraps.record; // fields a short trap does not fill stay as they were
    if (!receiveTrap(record))
        return 0;
    gTraps.record = record;
    ++gTraps.trapCount;
    ShowLatestTrap();
    if (gTraps.logOn)
        WriteTrapReport();
    return 0;
}
