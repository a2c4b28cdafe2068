// KV_POLL: reads up to five variables of one agent over and over at a fixed frequency.
#include "common/tool_frame.h"
#include "platform/user/program.h"
#include "poll/poll_tool.h"

int main(int argc, char **argv)
{
    UseToolFrame(kPollFrame);
    return KvProgramMain(argc, argv, kPollToolName, kPollResources, WinMain);
}
