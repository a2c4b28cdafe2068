// KV_TRAPS: receives every trap, shows the latest one and writes a report of each to a log.
#include "trapreceive/traps_tool.h"
#include "platform/user/program.h"

int main(int argc, char **argv)
{
    return KvProgramMain(argc, argv, kTrapsModuleName, kTrapsResources, TrapsWinMain);
}
