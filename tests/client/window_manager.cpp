// icewm for the look tests and the benchmarks.
#include "tests/client/window_manager.h"

#include <filesystem>
#include <fstream>

namespace kvtest {

int startWindowManager(const TestDirs &dirs, const std::string &display, const std::string &preferences)
{
    const std::filesystem::path config = dirs.root() / "icewm";
    std::filesystem::create_directories(config);
    std::ofstream(config / "preferences") << preferences;
    std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
    env["DISPLAY"] = display;
    env["HOME"] = dirs.root().string();
    env["ICEWM_PRIVCFG"] = config.string();
    const int pid = startProcess({findExecutable("icewm")}, env, dirs.work());
    const bool managing = waitUntil([&] {
        return runCommand({"xprop", "-root", "-display", display, "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
               std::string::npos;
    });
    if (!managing && pid > 0)
        stopProcess(pid);
    return managing ? pid : -1;
}

} // namespace kvtest
