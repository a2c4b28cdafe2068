// KV_WSOCK, the transport helper: the WinSNMP library's UDP transport over WinSock.
#include "platform/user/program.h"
#include "transport/helper_window.h"
#include "transport/resources.h"

int main(int argc, char **argv)
{
    return KvProgramMain(argc, argv, kv::wsock::kModuleName, kv::wsock::helperResources(), kv::wsock::helperWinMain);
}
