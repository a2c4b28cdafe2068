// The set tool on the tool frame: its frame values and the messages it handles beyond the
// frame's own (the reply notification and the reply timer). It has no log and no WM_INITMENU.
#include "set/set_tool.h"

#include "common/tool_frame.h"

SetToolState gSet;

const ToolFrame kSetFrame = {
    .toolName = kSetToolName,
    .icon = MAKEINTRESOURCE(IDI_SET),
    .helpPage = "set",
    .notifyMessage = kSetNotifyMessage,
    .aboutCommand = IDM_ABOUT,
    .helpCommand = IDM_HELP,
    .exitCommand = IDM_EXIT,
    .addressCommand = IDM_ADDRESS,
    .stringCommand = IDM_COMMUNITY,
    .oidCommand = IDM_OID,
    .dialogTemplate = "GETOID",
    .dialogProc = GETOID,
    .startWinSnmp = StartWinSnmpSessionInV1Mode,
    .onNotify = ShowSetResponse,
    .onTimer = OnReplyTimer,
    .beforeShutdown = EndReplyWait,
    // fields left out are null
};
