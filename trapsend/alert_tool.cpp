// The trap sender on the tool frame: its frame values, its start-up (defaults from the local
// database, then a WinSNMP start that reports and goes on instead of ending the program) and
// the menu's "&Build..." and "&Send".
#include "trapsend/alert_tool.h"

#include "common/tool_frame.h"
#include "database/local_database.h"

AlertState gAlert;

namespace {

namespace db = kv::database;

// A start-up box: owned by the window that has the focus, OK only.
void startupFailure(LPCSTR callName)
{
    MessageBox(GetFocus(), "SNMPAPI_FAILURE", callName, MB_OK);
}

// SnmpStartup is not checked: without WinSNMP the sender still runs, and each send then
// reports the first call that fails. Only a started WinSNMP is cleaned up at shutdown.
bool startAlertWinSnmp()
{
    ReadAlertDefaults();

    smiUINT32 major = 0, minor = 0, level = 0, translateMode = 0, retransmitMode = 0;
    gFrame.winSnmpStarted =
        SnmpStartup(&major, &minor, &level, &translateMode, &retransmitMode) != SNMPAPI_FAILURE;
    if (translateMode != SNMPAPI_UNTRANSLATED_V1 &&
        SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) == SNMPAPI_FAILURE)
        startupFailure("SnmpSetTranslateMode");
    gFrame.session = SnmpOpen(gFrame.mainWindow, kAlertNotifyMessage);
    if (gFrame.session == 0)
        startupFailure("SnmpOpen");
    return true;
}

bool runAlertCommand(UINT command, LPARAM)
{
    switch (command) {
    case IDM_BUILD:
        DialogBox(gFrame.instance, "GETPDU", gFrame.mainWindow, DOGETPDU);
        return true;
    case IDM_SEND:
        if (gAlert.built)
            SendTrap();
        else
            MessageBox(gFrame.mainWindow, "Please select Build.. first", "Menu Error", MB_OK);
        return true;
    default:
        return false;
    }
}

void readDefault(LPCSTR key, LPCSTR fallback, LPSTR text, int size)
{
    GetPrivateProfileString(db::kDefaultValues, key, fallback, text, size, kAlertDatabaseFile);
}

} // namespace

void ReadAlertDefaults()
{
    readDefault(db::kCommunityString, db::kDefaultCommunity, gAlert.community, kCommunitySize);
    readDefault(db::kEnterprise, db::kDefaultEnterprise, gAlert.enterprise, kEnterpriseSize);
    readDefault(db::kAgentIpAddress, "", gAlert.agentAddress, kAgentAddressSize);
    readDefault(db::kGenericValue, db::kDefaultGenericValue, gAlert.genericDefault, kGenericDefaultSize);
    readDefault(db::kSpecificValue, db::kDefaultSpecificValue, gAlert.specificDefault, kSpecificDefaultSize);
    readDefault(db::kMgrIpAddress, "", gAlert.managerAddress, kManagerAddressSize);
}

// The dialog opens from "&Build..." (runAlertCommand), never on a chosen field, and nothing
// is ever received on the session: those fields are left out.
const ToolFrame kAlertFrame = {
    .toolName = kAlertToolName,
    .icon = MAKEINTRESOURCE(IDI_ALERT),
    .helpPage = "alert",
    .notifyMessage = kAlertNotifyMessage,
    .aboutCommand = IDM_ABOUT,
    .helpCommand = IDM_HELP,
    .exitCommand = IDM_EXIT,
    .startWinSnmp = startAlertWinSnmp,
    // The defaults are read and WinSNMP started before the window shows.
    .showAfterWinSnmp = true,
    .onCommand = runAlertCommand,
};
