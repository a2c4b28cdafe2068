// State of the trap sender between messages: the texts read from the local database and the
// dialog, and the numbers of the last trap built. The values sent are always the stored ones:
// the dialog's "Send" updates them first, the menu's "&Send" sends them again as they stand.
#pragma once

#include "common/winsnmp.h"
#include "platform/windows.h"

constexpr LPCSTR kAlertToolName = "KV_ALERT";

// Session notification of the trap sender (WM_USER + 1); nothing is ever received on it.
constexpr UINT kAlertNotifyMessage = WM_USER + 1;

// The sender names the local database in lower case; the platform matches file names
// without regard to case, so this is the same file as every other program's.
constexpr LPCSTR kAlertDatabaseFile = "kv_wsnmp.ini";

// Menu commands.
constexpr UINT IDM_BUILD = 40001;
constexpr UINT IDM_SEND = 40002;
constexpr UINT IDM_ABOUT = 40003;
constexpr UINT IDM_HELP = 40004;
constexpr UINT IDM_EXIT = 40005;
constexpr int IDI_ALERT = 104;

// Controls of the "Trap PDU Setup" dialog (template "GETPDU").
constexpr int IDC_COMMUNITY = 1001;
constexpr int IDC_ENTERPRISE = 1002;
constexpr int IDC_AGENT_ADDRESS = 1003;
constexpr int IDC_GENERIC = 1004;
constexpr int IDC_SPECIFIC = 1005;
constexpr int IDC_TIME_STAMP = 1006;
constexpr int IDC_ALARM = 1007;
constexpr int IDC_MANAGER_ADDRESS = 1008;

// Text sizes, terminator included. The manager address holds "a.b.c.d:port", "[v6%zone]:port"
// or "host:port" (a host name of 253 characters at most, and its port: 259 characters);
// anything longer is no address, so a cut never turns a bad text into a good one.
constexpr int kCommunitySize = 64;
constexpr int kEnterpriseSize = 64;
constexpr int kAgentAddressSize = 16;
constexpr int kGenericDefaultSize = 2;
constexpr int kSpecificDefaultSize = 16;
constexpr int kManagerAddressSize = 260;
constexpr int kTimeStampTextSize = 16;
constexpr int kAlarmTextSize = 256;
// The Generic and Specific fields are read through a buffer of this size.
constexpr int kTrapNumberTextSize = 16;

struct AlertState {
    // Set for good once the setup dialog has been opened; the menu's "&Send" needs it.
    bool built = false;

    // Texts from the local database, and from the dialog once it has sent.
    char community[kCommunitySize] = {};
    char enterprise[kEnterpriseSize] = {};
    char agentAddress[kAgentAddressSize] = {};
    char managerAddress[kManagerAddressSize] = {};
    // Shown in the Generic and Specific fields at every opening of the dialog.
    char genericDefault[kGenericDefaultSize] = {};
    char specificDefault[kSpecificDefaultSize] = {};

    // The trap last built by the dialog.
    char timeStampText[kTimeStampTextSize] = {};
    char alarmText[kAlarmTextSize] = {};
    smiINT32 generic = 0;
    smiINT32 specific = 0;
    smiUINT32 timeStamp = 0;
};

extern AlertState gAlert;
