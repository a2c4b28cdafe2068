// The WinSNMP 1.1 interface as the kit uses it, and the library's KV extensions. Written from
// the published meanings of the API; implemented by libwinsnmp (platform/winsnmp).
#pragma once

#include "platform/windows.h"

#include <cstdint>

using smiINT = std::int32_t;
using smiINT32 = std::int32_t;
using smiUINT32 = std::uint32_t;
using smiBYTE = std::uint8_t;
using smiBOOL = smiINT;
using smiTIMETICKS = smiUINT32;
using smiLPINT = smiINT *;
using smiLPINT32 = smiINT32 *;
using smiLPUINT32 = smiUINT32 *;
using smiLPBYTE = smiBYTE *;
using smiLPTIMETICKS = smiTIMETICKS *;

struct smiOCTETS {
    smiUINT32 len;
    smiLPBYTE ptr;
};
using smiLPOCTETS = smiOCTETS *;
using smiLPCOCTETS = const smiOCTETS *;

struct smiOID {
    smiUINT32 len;
    smiLPUINT32 ptr;
};
using smiLPOID = smiOID *;
using smiLPCOID = const smiOID *;

struct smiCNTR64 {
    smiUINT32 hipart;
    smiUINT32 lopart;
};

struct smiVALUE {
    smiUINT32 syntax;
    union {
        smiINT sNumber;
        smiUINT32 uNumber;
        smiCNTR64 hNumber;
        smiOCTETS string;
        smiOID oid;
        smiBYTE empty;
    } value;
};
using smiLPVALUE = smiVALUE *;
using smiLPCVALUE = const smiVALUE *;
using smiLPOPAQUE = void *;

using SNMPAPI_STATUS = smiUINT32;
using HSNMP_SESSION = std::uint16_t;
using HSNMP_ENTITY = std::uint16_t;
using HSNMP_CONTEXT = std::uint16_t;
using HSNMP_PDU = std::uint16_t;
using HSNMP_VBL = std::uint16_t;
using LPHSNMP_SESSION = HSNMP_SESSION *;
using LPHSNMP_ENTITY = HSNMP_ENTITY *;
using LPHSNMP_CONTEXT = HSNMP_CONTEXT *;
using LPHSNMP_PDU = HSNMP_PDU *;
using LPHSNMP_VBL = HSNMP_VBL *;

constexpr SNMPAPI_STATUS SNMPAPI_FAILURE = 0;
constexpr SNMPAPI_STATUS SNMPAPI_SUCCESS = 1;

// syntaxes
constexpr smiUINT32 SNMP_SYNTAX_INT = 0x02;
constexpr smiUINT32 SNMP_SYNTAX_INT32 = SNMP_SYNTAX_INT;
constexpr smiUINT32 SNMP_SYNTAX_BITS = 0x03;
constexpr smiUINT32 SNMP_SYNTAX_OCTETS = 0x04;
constexpr smiUINT32 SNMP_SYNTAX_NULL = 0x05;
constexpr smiUINT32 SNMP_SYNTAX_OID = 0x06;
constexpr smiUINT32 SNMP_SYNTAX_IPADDR = 0x40;
constexpr smiUINT32 SNMP_SYNTAX_CNTR32 = 0x41;
constexpr smiUINT32 SNMP_SYNTAX_GAUGE32 = 0x42;
constexpr smiUINT32 SNMP_SYNTAX_TIMETICKS = 0x43;
constexpr smiUINT32 SNMP_SYNTAX_OPAQUE = 0x44;
constexpr smiUINT32 SNMP_SYNTAX_NSAPADDR = 0x45;
constexpr smiUINT32 SNMP_SYNTAX_CNTR64 = 0x46;
constexpr smiUINT32 SNMP_SYNTAX_UINT32 = 0x47;
constexpr smiUINT32 SNMP_SYNTAX_NOSUCHOBJECT = 0x80;
constexpr smiUINT32 SNMP_SYNTAX_NOSUCHINSTANCE = 0x81;
constexpr smiUINT32 SNMP_SYNTAX_ENDOFMIBVIEW = 0x82;

// PDU types
constexpr smiINT SNMP_PDU_GET = 0xA0;
constexpr smiINT SNMP_PDU_GETNEXT = 0xA1;
constexpr smiINT SNMP_PDU_RESPONSE = 0xA2;
constexpr smiINT SNMP_PDU_SET = 0xA3;
constexpr smiINT SNMP_PDU_V1TRAP = 0xA4;
constexpr smiINT SNMP_PDU_GETBULK = 0xA5;
constexpr smiINT SNMP_PDU_INFORM = 0xA6;
constexpr smiINT SNMP_PDU_TRAP = 0xA7;

// SNMP error statuses
constexpr smiINT SNMP_ERROR_NOERROR = 0;
constexpr smiINT SNMP_ERROR_TOOBIG = 1;
constexpr smiINT SNMP_ERROR_NOSUCHNAME = 2;
constexpr smiINT SNMP_ERROR_BADVALUE = 3;
constexpr smiINT SNMP_ERROR_READONLY = 4;
constexpr smiINT SNMP_ERROR_GENERR = 5;

// translate and retransmit modes, levels
constexpr smiUINT32 SNMPAPI_TRANSLATED = 0;
constexpr smiUINT32 SNMPAPI_UNTRANSLATED_V1 = 1;
constexpr smiUINT32 SNMPAPI_UNTRANSLATED_V2 = 2;
constexpr smiUINT32 SNMPAPI_OFF = 0;
constexpr smiUINT32 SNMPAPI_ON = 1;
constexpr smiUINT32 SNMPAPI_NO_SUPPORT = 0;
constexpr smiUINT32 SNMPAPI_V1_SUPPORT = 1;
constexpr smiUINT32 SNMPAPI_V2_SUPPORT = 2;

// last-error codes
constexpr smiUINT32 SNMPAPI_ALLOC_ERROR = 2;
constexpr smiUINT32 SNMPAPI_CONTEXT_INVALID = 3;
constexpr smiUINT32 SNMPAPI_CONTEXT_UNKNOWN = 4;
constexpr smiUINT32 SNMPAPI_ENTITY_INVALID = 5;
constexpr smiUINT32 SNMPAPI_ENTITY_UNKNOWN = 6;
constexpr smiUINT32 SNMPAPI_INDEX_INVALID = 7;
constexpr smiUINT32 SNMPAPI_NOOP = 8;
constexpr smiUINT32 SNMPAPI_OID_INVALID = 9;
constexpr smiUINT32 SNMPAPI_OPERATION_INVALID = 10;
constexpr smiUINT32 SNMPAPI_OUTPUT_TRUNCATED = 11;
constexpr smiUINT32 SNMPAPI_PDU_INVALID = 12;
constexpr smiUINT32 SNMPAPI_SESSION_INVALID = 13;
constexpr smiUINT32 SNMPAPI_SYNTAX_INVALID = 14;
constexpr smiUINT32 SNMPAPI_VBL_INVALID = 15;
constexpr smiUINT32 SNMPAPI_MODE_INVALID = 16;
constexpr smiUINT32 SNMPAPI_SIZE_INVALID = 17;
constexpr smiUINT32 SNMPAPI_NOT_INITIALIZED = 18;
constexpr smiUINT32 SNMPAPI_MESSAGE_INVALID = 19;
constexpr smiUINT32 SNMPAPI_HWND_INVALID = 20;
// A request to an SNMPv3 agent answered by a Report PDU, one code for each cause it names.
constexpr smiUINT32 SNMPAPI_REPORT_UNSUPPORTED_SEC_LEVEL = 21;
constexpr smiUINT32 SNMPAPI_REPORT_NOT_IN_TIME_WINDOW = 22;
constexpr smiUINT32 SNMPAPI_REPORT_UNKNOWN_USER_NAME = 23;
constexpr smiUINT32 SNMPAPI_REPORT_UNKNOWN_ENGINE_ID = 24;
constexpr smiUINT32 SNMPAPI_REPORT_WRONG_DIGEST = 25;
constexpr smiUINT32 SNMPAPI_REPORT_DECRYPTION_ERROR = 26;
constexpr smiUINT32 SNMPAPI_REPORT_UNKNOWN_CONTEXT = 27;
constexpr smiUINT32 SNMPAPI_REPORT_OTHER = 28;
constexpr bool IsReportError(smiUINT32 code)
{
    return code >= SNMPAPI_REPORT_UNSUPPORTED_SEC_LEVEL && code <= SNMPAPI_REPORT_OTHER;
}
// A request to an SNMPv3 agent whose Users entry cannot be used: nothing was sent, and the
// library has already told the operator why in its box "SNMPv3 User Refused", so a tool shows
// no second box for the failed SnmpSendMsg.
constexpr smiUINT32 SNMPAPI_USER_REFUSED = 29;
constexpr smiUINT32 SNMPAPI_OTHER_ERROR = 99;
constexpr smiUINT32 SNMPAPI_TL_NOT_INITIALIZED = 100;
constexpr smiUINT32 SNMPAPI_TL_NOT_SUPPORTED = 101;
constexpr smiUINT32 SNMPAPI_TL_NOT_AVAILABLE = 102;
constexpr smiUINT32 SNMPAPI_TL_RESOURCE_ERROR = 103;
constexpr smiUINT32 SNMPAPI_TL_UNDELIVERABLE = 104;
constexpr smiUINT32 SNMPAPI_TL_SRC_INVALID = 105;
constexpr smiUINT32 SNMPAPI_TL_INVALID_PARAM = 106;
constexpr smiUINT32 SNMPAPI_TL_IN_USE = 107;
constexpr smiUINT32 SNMPAPI_TL_TIMEOUT = 108;
constexpr smiUINT32 SNMPAPI_TL_PDU_TOO_BIG = 109;
constexpr smiUINT32 SNMPAPI_TL_OTHER = 199;

// ---- start-up and modes ------------------------------------------------------------------
SNMPAPI_STATUS SnmpStartup(smiLPUINT32 majorVersion, smiLPUINT32 minorVersion, smiLPUINT32 level,
                           smiLPUINT32 translateMode, smiLPUINT32 retransmitMode);
SNMPAPI_STATUS SnmpCleanup();
SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 mode);
SNMPAPI_STATUS SnmpGetTranslateMode(smiLPUINT32 mode);
SNMPAPI_STATUS SnmpSetRetransmitMode(smiUINT32 mode);
SNMPAPI_STATUS SnmpGetRetransmitMode(smiLPUINT32 mode);
SNMPAPI_STATUS SnmpGetTimeout(HSNMP_ENTITY entity, smiLPTIMETICKS policyTimeout, smiLPTIMETICKS actualTimeout);
SNMPAPI_STATUS SnmpSetTimeout(HSNMP_ENTITY entity, smiTIMETICKS policyTimeout);
SNMPAPI_STATUS SnmpGetRetry(HSNMP_ENTITY entity, smiLPUINT32 policyRetry, smiLPUINT32 actualRetry);
SNMPAPI_STATUS SnmpSetRetry(HSNMP_ENTITY entity, smiUINT32 policyRetry);
SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session); // 0: the task's last error

// ---- sessions and messages ---------------------------------------------------------------
HSNMP_SESSION SnmpOpen(HWND hwnd, UINT message);
SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session);
SNMPAPI_STATUS SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination,
                           HSNMP_CONTEXT context, HSNMP_PDU pdu);
SNMPAPI_STATUS SnmpRecvMsg(HSNMP_SESSION session, LPHSNMP_ENTITY source, LPHSNMP_ENTITY destination,
                           LPHSNMP_CONTEXT context, LPHSNMP_PDU pdu);
SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination,
                            HSNMP_CONTEXT context, smiLPCOID notification, smiUINT32 state);

// ---- entities and contexts ---------------------------------------------------------------
HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, LPCSTR string);
SNMPAPI_STATUS SnmpEntityToStr(HSNMP_ENTITY entity, smiUINT32 size, LPSTR string);
SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity);
HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, smiLPCOCTETS string);
SNMPAPI_STATUS SnmpContextToStr(HSNMP_CONTEXT context, smiLPOCTETS string);
SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context);

// ---- PDUs and variable-binding lists -----------------------------------------------------
HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT type, smiINT32 requestId, smiINT errorStatus,
                        smiINT errorIndex, HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU pdu, smiLPINT type, smiLPINT32 requestId, smiLPINT errorStatus,
                              smiLPINT errorIndex, LPHSNMP_VBL vbl);
SNMPAPI_STATUS SnmpSetPduData(HSNMP_PDU pdu, const smiINT *type, const smiINT32 *requestId,
                              const smiINT *nonRepeaters, const smiINT *maxRepetitions, const HSNMP_VBL *vbl);
HSNMP_PDU SnmpDuplicatePdu(HSNMP_SESSION session, HSNMP_PDU pdu);
SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU pdu);
HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, smiLPCOID name, smiLPCVALUE value);
HSNMP_VBL SnmpDuplicateVbl(HSNMP_SESSION session, HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPOID name, smiLPVALUE value);
SNMPAPI_STATUS SnmpSetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPCOID name, smiLPCVALUE value);
SNMPAPI_STATUS SnmpDeleteVb(HSNMP_VBL vbl, smiUINT32 index);

// ---- object identifiers and descriptors --------------------------------------------------
SNMPAPI_STATUS SnmpStrToOid(LPCSTR string, smiLPOID oid);
SNMPAPI_STATUS SnmpOidToStr(smiLPCOID oid, smiUINT32 size, LPSTR string); // length without NUL
SNMPAPI_STATUS SnmpOidCopy(smiLPCOID source, smiLPOID destination);
SNMPAPI_STATUS SnmpOidCompare(smiLPCOID x, smiLPCOID y, smiUINT32 maxLength, smiLPINT result);
// Releases what the library allocated for an OCTET STRING, OBJECT IDENTIFIER, IpAddress,
// Opaque, BITS or NSAP descriptor; a descriptor of any other syntax has nothing to release.
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOPAQUE descriptor);

// ---- KV extensions -----------------------------------------------------------------------
// Entry names of one section of KV_WSNMP.INI; the library owns the list and its names, which
// stay valid until the next call for the same section.
struct SectionList {
    smiUINT32 count;
    char **names;
};
SNMPAPI_STATUS KVWSNMPGETSECTION(LPCSTR section, SectionList *list);               // 1006
SNMPAPI_STATUS KVWSNMPVALUETOSTR(smiLPCVALUE value, smiUINT32 size, LPSTR buffer); // 1009
// IpAddress value (syntax 0x40, four octets) of a dotted address; release its string with
// SnmpFreeDescriptor(SNMP_SYNTAX_IPADDR, &value->value.string).
SNMPAPI_STATUS KVWSNMPSTRTOIPADDR(LPCSTR text, smiLPVALUE value);   // 1007
// Octet descriptor holding a copy of the text; release with SnmpFreeDescriptor(4, ...).
SNMPAPI_STATUS KVWSNMPSTRTOOCTETS(LPCSTR text, smiLPOCTETS octets); // 1008
// The SNMP version an entity is spoken to in: the version number of its messages.
constexpr smiUINT32 KVWSNMP_VERSION_1 = 0;
constexpr smiUINT32 KVWSNMP_VERSION_2C = 1;
constexpr smiUINT32 KVWSNMP_VERSION_3 = 3;
SNMPAPI_STATUS KVWSNMPGETENTITYVERSION(HSNMP_ENTITY entity, smiLPUINT32 version); // 1010
// Sets the SNMPv1 trap fields of a trap PDU (type 0xA4).
SNMPAPI_STATUS KVWSNMPSETV1TRAPPDUDATA(HSNMP_PDU pdu, smiLPCOID enterprise, smiLPCVALUE agentAddress,
                                       const smiINT32 *generic, const smiINT32 *specific,
                                       const smiUINT32 *timeStamp);

// A session with a trap registration is told when the helper cannot open the trap port, or has
// it on another port than the TrapPort its local database names now (the helper reads TrapPort
// when it starts): its notification message comes with lParam KV_TRAPPORT_NOTICE (0 for a PDU
// waiting), and KVWSNMPGETTRAPPORTSTATUS then gives the port, the WinSock error of the failure
// (10048: the port is in use, 10013: it needs privilege; 0 once the port is open) and the port
// asked for. SnmpRegister succeeds all the same: the helper keeps trying while a receiver is
// registered.
struct KvTrapPortStatus {
    smiUINT32 port;
    smiUINT32 error;
    smiUINT32 configuredPort; // the TrapPort the helper's local database named when the session was told
};
constexpr LPARAM KV_TRAPPORT_NOTICE = 1;
SNMPAPI_STATUS KVWSNMPGETTRAPPORTSTATUS(HSNMP_SESSION session, KvTrapPortStatus *status); // 1011

// Used and allocated entries of the library's tables, summed over every library copy that the
// hub serves (32 bytes: eight pairs of 16-bit values, used first).
struct KvWSnmpTableUsage {
    std::uint16_t used;
    std::uint16_t allocated;
};
struct KvWSnmpStatus {
    KvWSnmpTableUsage tasks;
    KvWSnmpTableUsage sessions;
    KvWSnmpTableUsage pdus;
    KvWSnmpTableUsage vbls;
    KvWSnmpTableUsage entities;
    KvWSnmpTableUsage contexts;
    KvWSnmpTableUsage sendRecv;
    KvWSnmpTableUsage traps;
};
static_assert(sizeof(KvWSnmpStatus) == 32);
SNMPAPI_STATUS KVWSNMPGETSTATUS(KvWSnmpStatus *status); // 1005

// Traps the hub dropped for this task since the last call, as the task fell behind reading
// them. When there are some, every session with a trap registration gets its notification
// message with lParam KVWSNMP_TRAPS_LOST (and nothing to receive for it).
constexpr LPARAM KVWSNMP_TRAPS_LOST = 0x4B4C; // "KL"
SNMPAPI_STATUS KVWSNMPTAKELOSTTRAPS(smiLPUINT32 count);

// ---- the transport helper's extensions (1000 to 1004) ------------------------------------
// The helper's receive buffer is WinSock's largest datagram, at most this many bytes: the
// longest datagram the library receives whole (a longer reply reaches it cut short).
constexpr smiUINT32 KVWSNMP_MAX_RECEIVED_DATAGRAM = 8192;
// The record the library posts with the send-request message. `message` points at the
// library's encoded-message record, whose field `datagram` (at offset 8 on the original)
// points at the octet descriptor of the datagram.
// Room for the text of an address of either family (45 characters of IPv6, a zone of 15), its
// terminator included.
constexpr smiUINT32 KVWSNMP_ADDRESS_TEXT_SIZE = 64;
struct KvEncodedMessage {
    std::uint32_t reserved[2];
    smiOCTETS *datagram;
};
struct KvSendRequest {
    KvEncodedMessage *message;
    char address[KVWSNMP_ADDRESS_TEXT_SIZE]; // destination: dotted IPv4, or IPv6 text (a zone after %)
    std::uint16_t port; // host byte order
    std::uint16_t fromTrapPort; // nonzero: sent from the trap socket (the answer to an inform)
};
// Registers the helper window and its four message numbers (send request, open trap port,
// close trap port, shut down). From then on this process's library copy is the hub. Returns 0
// when another helper already serves the hub (SnmpGetLastError(0) gives SNMPAPI_TL_IN_USE) or
// the hub cannot be made: no private runtime folder, or its lock or socket fails
// (SNMPAPI_TL_RESOURCE_ERROR). A nonzero hubReport is posted to the helper when
// the hub has something for the helper's log (KVWSNMPTAKEHUBREPORT), at most one at a time.
SNMPAPI_STATUS KVWSNMPREGISTERHELPER(HWND helper, UINT sendRequest, UINT openTrapPort,
                                     UINT closeTrapPort, UINT shutDown, UINT hubReport = 0); // 1002
SNMPAPI_STATUS KVWSNMPSENDCOMPLETE(KvSendRequest *request);                           // 1004
// A datagram read from the request socket (1003) or the trap socket (1000), with its sender's
// address and UDP port (host byte order): a reply counts only from where its request went.
SNMPAPI_STATUS KVWSNMPRESPONSERECEIVED(const void *data, smiUINT32 count, LPCSTR sender, UINT port); // 1003
// What the receive buffer holds of a datagram from the request socket that was longer than the
// buffer: its request is answered with tooBig.
SNMPAPI_STATUS KVWSNMPRESPONSETOOBIG(const void *data, smiUINT32 count, LPCSTR sender, UINT port);   // 1013
SNMPAPI_STATUS KVWSNMPTRAPRECEIVED(const void *data, smiUINT32 count, LPCSTR sender, UINT port);    // 1000
SNMPAPI_STATUS KVWSNMPHELPERCLOSING();                                                // 1001
// What came of opening the trap port (after the open-trap-port message and every retry that
// changes it): 0 when it is open, else the WinSock error of the failure.
SNMPAPI_STATUS KVWSNMPTRAPPORTSTATUS(UINT port, UINT error);                          // 1012

// What the hub dropped or cut off since the helper last took its report.
struct KvHubCutOff {
    smiUINT32 process;  // the program's process id
    smiUINT32 backlog;  // bytes it was behind when cut off
};
// SNMPv3 notifications dropped by the security checks, of one cause and user.
struct KvV3Drop {
    smiUINT32 cause;        // 1 unknown user, 2 wrong digest, 3 level lower than the user's,
                            // 4 decryption failed, 5 not in time window, 6 level higher
    smiUINT32 count;
    smiBYTE userLength;     // the user name as the message carried it
    smiBYTE user[32];
    smiBYTE engineLength;   // the latest engine ID
    smiBYTE engine[32];
    char address[KVWSNMP_ADDRESS_TEXT_SIZE]; // the latest sender (either family), and its UDP port
    std::uint16_t port;
};
struct KvHubReport {
    smiUINT32 badTraps;           // datagrams at the trap port that are no trap or inform
    smiUINT32 unroutedReplies;    // datagrams at the request port that answer no program
    smiUINT32 refusedSends;       // datagrams of programs that could not be handed on
    smiUINT32 badFrames;          // connections closed for a malformed frame
    smiUINT32 refusedConnections; // connections refused: another user's, or no slot free
    smiUINT32 droppedReplies;       // replies programs dropped: malformed, unasked for, from
                                    // elsewhere, duplicates, of another version
    smiUINT32 droppedNotifications; // notifications programs dropped: undecodable, of another
                                    // version, with no binding
    smiUINT32 lostTraps;            // traps dropped for programs that fell behind reading them
    smiUINT32 unclaimedTraps;     // traps lost for programs cut off that did not come back in time
    smiUINT32 partialFrames;      // connections closed for leaving a frame unfinished too long
    smiUINT32 unansweredInforms;    // informs (shown all the same) and SNMPv3 discovery requests
                                    // not answered: their source or all sources together were
                                    // over the answer limit
    smiUINT32 idleClosed;         // connections closed for sending no first frame in time
    smiUINT32 refusedVersions;    // connections closed for another hub protocol version
    smiUINT32 descriptorCloses;   // silent connections closed to accept a program, out of descriptors
    smiUINT32 listenPauses;       // times listening rested, out of descriptors with none to close
    smiUINT32 cutOffs;            // programs cut off for their backlog (the first few below)
    KvHubCutOff cutOff[8];
    smiUINT32 v3DropKinds;        // kinds of SNMPv3 drops below
    KvV3Drop v3Drop[32];
    smiUINT32 v3DropsLeftOut;     // SNMPv3 drops of kinds beyond those
    smiUINT32 unresolvedNames;    // sends that failed as a host name resolved to no address
    char unresolvedName[8][256];  // the first few of those names, terminated
};
// Fills the report and starts the next; the hub posts hubReport again when there is more.
SNMPAPI_STATUS KVWSNMPTAKEHUBREPORT(KvHubReport *report);
