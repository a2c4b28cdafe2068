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
    kGetToolName,
    nullptr,
    MAKEINTRESOURCE(IDI_GET),
    kGetNotifyMessage,
    IDM_ABOUT,
    IDM_HELP,
    IDM_EXIT,
    IDM_ADDRESS,
    IDM_COMMUNITY,
    IDM_OID,
    "GETOID",
    GETOID,
    StartWinSnmpSession,
    ShowGetResponse,
    OnReplyTimer,
    checkLogItem,
    runGetCommand,
    nullptr,
    StopReplyTimer,
};
