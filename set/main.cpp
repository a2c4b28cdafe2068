// KV_SET: writes up to five variables of one agent with one set request.
#include "common/tool_frame.h"
#include "platform/user/program.h"
#include "set/set_tool.h"

int main(int argc, char **argv)
{
    UseToolFrame(kSetFrame);
    return KvProgramMain(argc, argv, kSetToolName, kSetResources, WinMain);
}
