// KV_GET: reads up to five variables of one agent with one get request and can log the replies.
#include "common/tool_frame.h"
#include "get/get_tool.h"
#include "platform/user/program.h"

int main(int argc, char **argv)
{
    UseToolFrame(kGetFrame);
    return KvProgramMain(argc, argv, kGetToolName, kGetResources, WinMain);
}
