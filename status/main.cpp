// KV_STATE: shows four times a second how full the WinSNMP library's tables are.
#include "platform/user/program.h"
#include "status/status_state.h"

int main(int argc, char **argv)
{
    return KvProgramMain(argc, argv, "KV_STATE", kStateResources, WinMain);
}
