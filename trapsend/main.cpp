// KV_ALERT: builds SNMPv1 traps from the local database's defaults and the operator's input
// and sends them to a manager.
#include "common/tool_frame.h"
#include "platform/user/program.h"
#include "trapsend/alert_tool.h"

int main(int argc, char **argv)
{
    UseToolFrame(kAlertFrame);
    return KvProgramMain(argc, argv, kAlertToolName, kAlertResources, WinMain);
}
