// The resources of KV_UTIL: the SNMP error-status names (id = status), the WinSNMP error
// texts (id = error code + 100, blanks included as the boxes show them; 121 to 128 are the
// causes an SNMPv3 agent names in a Report PDU) and the About box.
#include "util/util_module.h"

namespace {

constexpr KvStringEntry kStrings[] = {
    {0, "noError"},
    {1, "tooBig"},
    {2, "noSuchName"},
    {3, "badValue"},
    {4, "readOnly"},
    {5, "genErr"},
    {6, "noAccess"},
    {7, "wrongType"},
    {8, "wrongLength"},
    {9, "wrongEncoding"},
    {10, "wrongValue"},
    {11, "noCreation"},
    {12, "inconsistentValue"},
    {13, "resourceUnavailable"},
    {14, "commitFailed"},
    {15, "undoFailed"},
    {16, "authorizationError"},
    {17, "notWritable"},
    {18, "inconsistentName"},
    {102, " Error allocating memory "},
    {103, " Invalid context parameter "},
    {104, " Unknown context parameter "},
    {105, " Invalid entity parameter "},
    {106, " Unknown entity parameter "},
    {107, " Invalid VBL index parameter "},
    {108, " No operation performed "},
    {109, " Invalid OID parameter "},
    {110, " Invalid/unsupported operation "},
    {111, " Insufficient output buf len "},
    {112, " Invalid PDU parameter "},
    {113, " Invalid session parameter "},
    {114, " Invalid syntax in smiVALUE "},
    {115, " Invalid VBL parameter "},
    {116, " Invalid mode parameter "},
    {117, " Invalid size/length parameter "},
    {118, " SnmpStartup failed/not called "},
    {119, " Invalid SNMP message format "},
    {120, " Invalid Window handle "},
    {121, " Report: unsupported security level "},
    {122, " Report: not in time window "},
    {123, " Report: unknown user name "},
    {124, " Report: unknown engine ID "},
    {125, " Report: wrong digest (authentication failed) "},
    {126, " Report: decryption error "},
    {127, " Report: unknown context name "},
    {128, " Report: request refused by the agent "},
    {129, " SNMPv3 user refused "},
    {199, " For internal/undefined errors "},
    {200, " TL not initialized "},
    {201, " TL does not support protocol "},
    {202, " Network subsystem has failed "},
    {203, " TL resource error "},
    {204, " Destination unreachable "},
    {205, " Source endpoint invalid "},
    {206, " Input parameter invalid "},
    {207, " Source endpoint in use "},
    {208, " No response before timeout "},
    {209, " PDU too big for send/receive "},
    {299, " Undefined TL error "},
};

// The maker's identification lines (product, edition, year, company, address, e-mail,
// telephone, fax, version), in the places and alignments of the box; each fits its width.
constexpr KvDialogItem kAboutItems[] = {
    {"Static", -1, "Kovrane WinSNMP Kit", SS_CENTER, 38, 5, 106, 8},
    {"Static", -1, "Network Edition", SS_CENTER, 42, 15, 97, 8},
    {"Static", -1, "1995", SS_LEFT, 75, 25, 32, 8},
    {"Static", -1, "Kovrane Network Software", SS_CENTER, 14, 35, 154, 8},
    {"Static", -1, "Westfield EX", SS_LEFT, 61, 45, 60, 8},
    {"Static", -1, "kv@example.net", SS_LEFT, 52, 55, 77, 8},
    {"Static", -1, "Tel 555-0142", SS_LEFT, 62, 65, 58, 8},
    {"Static", -1, "Fax 555-0143", SS_LEFT, 61, 75, 60, 8},
    {"Static", -1, "Version 1.0", SS_LEFT, 66, 85, 49, 8},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 83, 95, 15, 14},
};

constexpr KvDialogTemplate kDialogs[] = {
    {kv::util::kAboutBoxName, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 22, 17, 182, 112, "",
     "Arial", 12, kAboutItems},
};

} // namespace

namespace kv::util {

HINSTANCE moduleInstance()
{
    static const HINSTANCE instance = KvRegisterModule(
        "KV_UTIL", KvModuleResources{.dialogs = kDialogs, .strings = kStrings});
    return instance;
}

} // namespace kv::util
