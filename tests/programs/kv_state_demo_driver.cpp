// The offscreen demo of kv_state: starts it on the demo database beside a kv_get (so that the
// hub serves two programs), prints the nine lines it paints, writes a screenshot of its window
// and exits both.
//
// Usage: kv_state_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kStateExit = 40007;
constexpr int kGetExit = 40003;

int mainWindowOf(Program &program, const std::string &className)
{
    auto main = program.waitWindow([&](const json &w) { return w["class"] == className && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error(className + " showed no main window");
    return (*main)["hwnd"];
}

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    std::ifstream ini(iniPath);
    if (!ini)
        throw std::runtime_error("cannot read " + iniPath);
    std::stringstream contents;
    contents << ini.rdbuf();
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", contents.str());

    Program state("kv_state", dirs);
    const int stateWindow = mainWindowOf(state, "KV_STATE");
    Program get("kv_get", dirs);
    const int getWindow = mainWindowOf(get, "KV_GET");

    json lines;
    const bool counted = waitUntil([&] {
        lines = state.act({{"op", "painted"}, {"hwnd", stateWindow}})["lines"];
        return lines.size() == 9 && lines[1]["text"].get<std::string>().find(" 2 ") != std::string::npos;
    });
    if (!counted)
        throw std::runtime_error("kv_state did not count the two programs: " + lines.dump());
    std::cout << "Lines painted by kv_state beside a kv_get:\n";
    for (const json &line : lines)
        std::cout << "  " << line["text"].get<std::string>() << "\n";
    state.act({{"op", "move"}, {"hwnd", stateWindow}, {"x", 0}, {"y", 0}, {"w", 300}, {"h", 220}});
    state.act({{"op", "screenshot"}, {"hwnd", stateWindow}, {"path", screenshotPath}});
    std::cout << "Screenshot of the window: " << screenshotPath << "\n";

    get.act({{"op", "menucommand"}, {"hwnd", getWindow}, {"id", kGetExit}});
    get.waitExit();
    state.act({{"op", "menucommand"}, {"hwnd", stateWindow}, {"id", kStateExit}});
    auto code = state.waitExit();
    if (!code)
        throw std::runtime_error("kv_state did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_state_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_state_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
