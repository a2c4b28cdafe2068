// KV_WALK: walks an agent's MIB with get-next requests between two object identifiers, shows
// the collected lines and saves them to a file.
#include "common/tool_frame.h"
#include "platform/user/program.h"
#include "walk/walk_tool.h"

int main(int argc, char **argv)
{
    UseToolFrame(kWalkFrame);
    return KvProgramMain(argc, argv, kWalkToolName, kWalkResources, WinMain);
}
