// The get request and its reply: SendGetRequest builds and sends one get PDU for the chosen
// rows and starts the reply timer; the session notification receives, logs and shows the
// reply; the timer reports a missing one.
#include "get/get_tool.h"

#include "common/tool_frame.h"
#include "common/value_text.h"
#include "database/local_database.h"
#include "database/mib_variable_entry.h"
#include "util/kv_util.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr smiINT32 kGetRequestId = 999;
constexpr LPCSTR kSourceEntity = "MyApp";
constexpr std::uint64_t kTimeoutWithoutPolicyMs = 8000;
// The window timer takes a 16-bit interval; longer time-outs run in pieces of this length.
constexpr std::uint64_t kLongestTimerPieceMs = 0xFFFF;
constexpr int kValueTextSize = 1024;

// The community handed to SnmpStrToContext.
smiOCTETS gContextDescriptor{};

// Every handle and descriptor one request makes, released right after it was sent or failed,
// always in the same order (entities, context, PDU, list, then the OID descriptors from the
// first row); what was never made is skipped.
struct RequestHandles {
    HSNMP_ENTITY source = 0;
    HSNMP_ENTITY destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    HSNMP_VBL list = 0;
    smiOID oids[kRowCount] = {};
    DWORD oidCount = 0;

    void release()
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
        for (DWORD i = 0; i < oidCount; ++i)
            SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oids[i]);
    }
};

void report(LPCSTR callName)
{
    ReportWinSnmpError(callName, gFrame.session);
}

// The object identifier of a variable: the first field of its "MIB Variables" entry, leading
// commas skipped. False when the entry holds no field at all.
bool variableOidText(LPCSTR variableName, std::string &oidText)
{
    char entry[kv::database::kMibVariableSize];
    GetPrivateProfileString(kv::database::kMibVariables, variableName, kv::database::kDefaultGetVariable, entry,
                            sizeof entry, kv::database::kFileName);
    oidText = kv::database::mibObjectIdentifier(entry);
    return !oidText.empty();
}

bool armTimerPiece()
{
    std::uint64_t piece = std::clamp<std::uint64_t>(gGet.replyTimeLeftMs, 1, kLongestTimerPieceMs);
    gGet.replyTimeLeftMs -= std::min(piece, gGet.replyTimeLeftMs);
    return SetTimer(gFrame.mainWindow, kReplyTimerId, static_cast<UINT>(piece), nullptr) != 0;
}

// Builds the list of bindings, one NULL value per chosen row, in slot order.
bool buildBindings(RequestHandles &handles)
{
    smiVALUE nullValue{};
    nullValue.syntax = SNMP_SYNTAX_NULL;
    nullValue.value.empty = 0;
    for (DWORD i = 0; i < gGet.chosenRowCount; ++i) {
        std::string oidText;
        if (!variableOidText(gGet.rowSlot[i], oidText)) {
            // An entry of nothing but commas: the library never saw an identifier to refuse.
            KVWINSNMPERRMESSAGE(gFrame.mainWindow, "SnmpStrToOid", static_cast<WORD>(SNMPAPI_OID_INVALID));
            return false;
        }
        if (SnmpStrToOid(oidText.c_str(), &handles.oids[i]) == SNMPAPI_FAILURE) {
            report("SnmpStrToOid");
            return false;
        }
        handles.oidCount = i + 1;
        if (i == 0) {
            handles.list = SnmpCreateVbl(gFrame.session, &handles.oids[0], &nullValue);
            if (handles.list == 0) {
                report("SnmpCreateVbl");
                return false;
            }
        } else if (SnmpSetVb(handles.list, i + 1, &handles.oids[i], &nullValue) == SNMPAPI_FAILURE) {
            report("SnmpSetVb");
            return false;
        }
    }
    return true;
}

bool sendRequest(RequestHandles &handles)
{
    // Names from the local database: the agent, "MyApp" and the community are translated.
    SnmpSetTranslateMode(SNMPAPI_TRANSLATED);

    handles.destination = SnmpStrToEntity(gFrame.session, gGet.agentText);
    if (handles.destination == 0) {
        report("SnmpStrToEntity - Dst");
        return false;
    }

    smiTIMETICKS policy = 0, actual = 0;
    gGet.replyTimeoutMs = SnmpGetTimeout(handles.destination, &policy, &actual) != SNMPAPI_FAILURE
                              ? std::uint64_t{policy} * 10
                              : kTimeoutWithoutPolicyMs;

    handles.source = SnmpStrToEntity(gFrame.session, kSourceEntity);
    if (handles.source == 0) {
        report("SnmpStrToEntity - Src");
        return false;
    }

    gContextDescriptor.len = static_cast<smiUINT32>(std::strlen(gGet.communityText));
    gContextDescriptor.ptr = reinterpret_cast<smiLPBYTE>(gGet.communityText);
    handles.context = SnmpStrToContext(gFrame.session, &gContextDescriptor);
    if (handles.context == 0) {
        report("SnmpStrToContext");
        return false;
    }

    if (!buildBindings(handles))
        return false;

    handles.pdu = SnmpCreatePdu(gFrame.session, SNMP_PDU_GET, kGetRequestId, 0, 0, handles.list);
    if (handles.pdu == 0) {
        report("SnmpCreatePdu");
        return false;
    }
    if (SnmpSendMsg(gFrame.session, handles.source, handles.destination, handles.context, handles.pdu) ==
        SNMPAPI_FAILURE) {
        report("SnmpSendMsg");
        return false;
    }

    // A time-out longer than the 16-bit window timer runs in pieces until the whole policy
    // time-out has passed: the operator waits as long as the agent's entry asks for.
    gGet.replyTimeLeftMs = gGet.replyTimeoutMs;
    if (!armTimerPiece()) {
        // The request has gone out; a reply that still comes is shown as usual.
        MessageBox(gFrame.mainWindow, "SetTimer", " Error", MB_OK);
        return false;
    }
    gGet.replyTimerRunning = true;
    return true;
}

HWND timeoutBoxOwner()
{
    // The dialog owns the box while it is open; after "Cancel" the main window does.
    return gGet.dialog != 0 && IsWindow(gGet.dialog) ? gGet.dialog : gFrame.mainWindow;
}

} // namespace

DWORD SendGetRequest()
{
    RequestHandles handles;
    bool sent = sendRequest(handles);
    handles.release();
    return sent ? 1 : 0;
}

void StopReplyTimer()
{
    if (!gGet.replyTimerRunning)
        return;
    KillTimer(gFrame.mainWindow, kReplyTimerId);
    gGet.replyTimerRunning = false;
    gGet.replyTimeLeftMs = 0;
}

DWORD ReceiveGetResponse()
{
    HSNMP_PDU pdu = 0;
    if (SnmpRecvMsg(gFrame.session, nullptr, nullptr, nullptr, &pdu) == SNMPAPI_FAILURE) {
        report("SnmpRecvMsg");
        return 0;
    }
    smiINT type = 0, errorStatus = 0, errorIndex = 0;
    smiINT32 requestId = 0;
    HSNMP_VBL list = 0;
    if (SnmpGetPduData(pdu, &type, &requestId, &errorStatus, &errorIndex, &list) == SNMPAPI_FAILURE) {
        report("SnmpGetPduData");
        SnmpFreePdu(pdu);
        return 0;
    }
    if (type != SNMP_PDU_RESPONSE)
        MessageBox(gFrame.mainWindow, "Pdu type not response", "SNMP_ERROR", MB_OK);
    if (errorStatus != 0) {
        KVSNMPERRMESSAGE(gFrame.mainWindow, LOWORD(errorStatus), static_cast<short>(LOWORD(errorIndex)));
        SnmpFreePdu(pdu);
        SnmpFreeVbl(list);
        return 0;
    }
    DWORD count = SnmpCountVbl(list);
    if (count == 0) {
        report("SnmpCountVbl");
        SnmpFreePdu(pdu);
        SnmpFreeVbl(list);
        return 0;
    }
    // Only the five shown bindings are read; the library frees the rest with the list.
    DWORD stored = std::min<DWORD>(count, kRowCount);
    for (DWORD j = 0; j < stored; ++j) {
        smiOID name{};
        if (SnmpGetVb(list, j + 1, &name, &gGet.valueSlot[j]) == SNMPAPI_FAILURE) {
            report("SnmpGetVb");
            SnmpFreePdu(pdu);
            SnmpFreeVbl(list);
            for (DWORD k = 0; k < j; ++k)
                SnmpFreeDescriptor(gGet.valueSlot[k].syntax, &gGet.valueSlot[k].value);
            return 0;
        }
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
    }
    SnmpFreePdu(pdu);
    SnmpFreeVbl(list);
    return count;
}

LRESULT ShowGetResponse(WPARAM, LPARAM)
{
    StopReplyTimer();
    DWORD count = ReceiveGetResponse();
    if (count == 0)
        return 0;
    if (gGet.logOn)
        WriteReplyLine(gGet.agentText);
    DWORD shown = std::min<DWORD>(count, kRowCount);
    gFrame.initialField = 2;
    // The dialog may have been closed before the reply came: the values are then still
    // received, logged and released, and simply have no field to go to.
    HWND dialog = gGet.dialog != 0 && IsWindow(gGet.dialog) ? gGet.dialog : 0;
    for (DWORD i = 0; i < shown; ++i) {
        char valueText[kValueTextSize];
        FormatValueText(&gGet.valueSlot[i], valueText, kValueTextSize);
        if (gGet.logOn)
            WriteBindingLine(gGet.rowSlot[i], valueText);
        if (dialog != 0)
            SetDlgItemText(dialog, kRowValue[gGet.slotRow[i]], valueText);
        SnmpFreeDescriptor(gGet.valueSlot[i].syntax, &gGet.valueSlot[i].value);
    }
    return 0;
}

LRESULT OnReplyTimer(WPARAM, LPARAM)
{
    if (!gGet.replyTimerRunning)
        return 0;
    // Another piece of a long time-out; should the timer not restart, the time-out is
    // reported now rather than never.
    if (gGet.replyTimeLeftMs > 0 && armTimerPiece())
        return 0;
    StopReplyTimer();
    char text[64];
    wsprintf(text, "No Response within %d seconds.", static_cast<int>(gGet.replyTimeoutMs / 1000));
    MessageBox(timeoutBoxOwner(), text, "TimeOut", MB_OK);
    return 0;
}
