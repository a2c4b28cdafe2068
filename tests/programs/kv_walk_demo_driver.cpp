// The offscreen demo of kv_walk: starts it on the demo database through its automation
// channel, walks the demo agent's system group (sysDescr to sysORUpTime.99), prints the box
// that ends the walk and the lines the results window shows, writes a screenshot of the
// window and exits the tool.
//
// Usage: kv_walk_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/programs/demo_driver.h"

#include <iostream>
#include <sstream>

using namespace kvdemo;
using namespace std::chrono_literals;

namespace {

constexpr int kMenuOid = 110;
constexpr int kAgentCombo = 1002;
constexpr int kCommunityCombo = 1005;
constexpr int kStartCombo = 1001;
constexpr int kEndCombo = 1003;
constexpr int kResultsWindow = 1;

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    TestDirs dirs;
    installDemoDatabase(dirs, iniPath);
    Program tool("kv_walk", dirs);
    const int mainWindow = tool.mainWindow("KV_WALK");

    const int dialog = tool.openDialog(mainWindow, kMenuOid, "MIB Walk Setup");
    tool.choose(dialog, kAgentCombo, "demo-agent");
    tool.choose(dialog, kCommunityCombo, "public");
    tool.choose(dialog, kStartCombo, "sysDescr");
    tool.choose(dialog, kEndCombo, "sysORUpTime.99");
    tool.click(dialog, 1);

    auto box = tool.waitMessageBox(30s);
    if (!box)
        throw std::runtime_error("the walk did not end");
    std::cout << "kv_walk says: " << (*box)["title"].get<std::string>() << ": " << (*box)["text"].get<std::string>()
              << "\n";
    tool.answer(*box);
    if (!tool.waitControl(mainWindow, kResultsWindow, [](const json &c) { return c["visible"] == true; }))
        throw std::runtime_error("the results window did not show");

    std::cout << "Lines shown by kv_walk:\n";
    std::istringstream lines(tool.text(mainWindow, kResultsWindow));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::cout << "  " << line << "\n";
    }
    saveScreenshot(tool, mainWindow, screenshotPath, "results window");
    return exitProgram(tool);
}

} // namespace

int main(int argc, char **argv)
{
    return runDemo(argc, argv, "kv_walk_demo_driver", run);
}
