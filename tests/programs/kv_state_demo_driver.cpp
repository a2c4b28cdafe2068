// The offscreen demo of kv_state: starts it on the demo database beside a kv_get (so that the
// hub serves two programs), prints the nine lines it paints, writes a screenshot of its window
// and exits both.
//
// Usage: kv_state_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/programs/demo_driver.h"

#include <iostream>

using namespace kvdemo;

namespace {

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    TestDirs dirs;
    installDemoDatabase(dirs, iniPath);
    Program state("kv_state", dirs);
    const int stateWindow = state.mainWindow("KV_STATE");
    Program get("kv_get", dirs);
    get.mainWindow("KV_GET");

    json lines;
    const bool counted = kvtest::waitUntil([&] {
        lines = state.act({{"op", "painted"}, {"hwnd", stateWindow}})["lines"];
        return lines.size() == 9 && lines[1]["text"].get<std::string>().find(" 2 ") != std::string::npos;
    });
    if (!counted)
        throw std::runtime_error("kv_state did not count the two programs: " + lines.dump());
    std::cout << "Lines painted by kv_state beside a kv_get:\n";
    for (const json &line : lines)
        std::cout << "  " << line["text"].get<std::string>() << "\n";
    state.act({{"op", "move"}, {"hwnd", stateWindow}, {"x", 0}, {"y", 0}, {"w", 300}, {"h", 220}});
    saveScreenshot(state, stateWindow, screenshotPath, "window");

    get.exitThroughMenu();
    return exitProgram(state);
}

} // namespace

int main(int argc, char **argv)
{
    return runDemo(argc, argv, "kv_state_demo_driver", run);
}
