// The get tool on the tool frame: its frame values and the messages it handles beyond the
// frame's own (the reply notification, the reply timer, the "&Log..." item and its check mark).
#include "get/get_tool.h"

#include "common/tool_frame.h"

GetToolState gGet;

namespace {

void checkLogItem(HMENU menu)
{
    CheckMenuItem(menu, IDM_LOG, gGet.logOn ? MF_CHECKED : MF_UNCHECKED);
}

bool runGetCommand(UINT command, LPARAM)
{
    if (command != IDM_LOG)
        return false;
    if (!SetResponseLog(!gGet.logOn, gFrame.mainWindow))
        gGet.logOn = false;
    return true;
}

} // namespace

const ToolFrame kGetFrame = {
    .toolName = kGetToolName,
    .icon = MAKEINTRESOURCE(IDI_GET),
    .helpPage = "get",
    .notifyMessage = kGetNotifyMessage,
    .aboutCommand = IDM_ABOUT,
    .helpCommand = IDM_HELP,
    .exitCommand = IDM_EXIT,
    .addressCommand = IDM_ADDRESS,
    .stringCommand = IDM_COMMUNITY,
    .oidCommand = IDM_OID,
    .dialogTemplate = "GETOID",
    .dialogProc = GETOID,
    .startWinSnmp = StartWinSnmpSession,
    .onNotify = ShowGetResponse,
    .onTimer = OnReplyTimer,
    .onInitMenu = checkLogItem,
    .onCommand = runGetCommand,
    .beforeShutdown = StopReplyTimer,
    // fields left out are null
};
