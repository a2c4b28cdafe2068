// What a benchmark reads of a running process from /proc: its CPU time, and which helper
// serves a test's directories.
#include "tests/client/kv_driver.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kvtest {

namespace {

} // namespace

double cpuSeconds(int pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // After the command come the state (field 3) ... utime (14) and stime (15).
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15)
            system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

int servingHelper(const TestDirs &dirs)
{
    const std::string runtime = "XDG_RUNTIME_DIR=" + dirs.runtime().string() + '\0';
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (readFile(entry.path() / "comm").rfind("kv_wsock", 0) == 0 &&
            readFile(entry.path() / "environ").find(runtime) != std::string::npos)
            return std::stoi(pid);
    }
    return -1;
}

} // namespace kvtest
