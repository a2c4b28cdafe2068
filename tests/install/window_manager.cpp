// icewm for the look tests.
#include "tests/install/window_manager.h"

#include "tests/install/install_test_support.h"

#include <filesystem>
#include <fstream>

namespace kvtest {

int startWindowManager(const TestDirs &dirs, const std::string &display, const std::string &preferences)
{
    const std::map<std::string, std::string> tools = {{"PATH", "/usr/bin:/bin"}};
    const std::filesystem::path config = dirs.root() / "icewm";
    std::filesystem::create_directories(config);
    std::ofstream(config / "preferences") << preferences;
    auto env = tools;
    env["DISPLAY"] = display;
    env["HOME"] = dirs.root().string();
    env["ICEWM_PRIVCFG"] = config.string();
    const int pid = startProcess({findExecutable("icewm")}, env, dirs.work());
    const bool managing = waitUntil([&] {
        return runCaptured({"xprop", "-root", "-display", display, "_NET_SUPPORTING_WM_CHECK"}, tools)
                   .out.find("window id") != std::string::npos;
    });
    if (!managing && pid > 0)
        stopProcess(pid);
    return managing ? pid : -1;
}

} // namespace kvtest
