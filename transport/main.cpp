// KV_WSOCK, the transport helper: the WinSNMP library's UDP transport over WinSock.
#include "platform/user/program.h"
#include "transport/helper_window.h"
#include "transport/resources.h"

#include <sys/resource.h>

#include <csignal>

int main(int argc, char **argv)
{
    // A helper started on demand writes to the standard error of the program that started it:
    // a terminal closed since must never end the helper.
    std::signal(SIGPIPE, SIG_IGN);
    // Every program of the user holds a connection to the helper: as many as the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    return KvProgramMain(argc, argv, kv::wsock::kModuleName, kv::wsock::helperResources(), kv::wsock::helperWinMain);
}
