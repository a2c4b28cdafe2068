// The offscreen demo of kv_walk: starts it on the demo database through its automation
// channel, walks the demo agent's system group (sysDescr to sysORUpTime.99), prints the box
// that ends the walk and the lines the results window shows, writes a screenshot of the
// window and exits the tool.
//
// Usage: kv_walk_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuOid = 110;
constexpr int kMenuExit = 106;
constexpr int kAgentCombo = 1002;
constexpr int kCommunityCombo = 1005;
constexpr int kStartCombo = 1001;
constexpr int kEndCombo = 1003;
constexpr int kResultsWindow = 1;

void choose(Program &tool, int dialog, int comboId, const std::string &text)
{
    auto combo = tool.control(dialog, comboId);
    if (!combo)
        throw std::runtime_error("no control " + std::to_string(comboId));
    const json &items = (*combo)["items"];
    auto it = std::find(items.begin(), items.end(), text);
    if (it == items.end())
        throw std::runtime_error("\"" + text + "\" is not in the list " + items.dump());
    tool.act({{"op", "select"}, {"hwnd", dialog}, {"id", comboId}, {"index", it - items.begin()}});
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
    Program tool("kv_walk", dirs);
    auto main = tool.waitWindow([](const json &w) { return w["class"] == "KV_WALK" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_walk showed no main window");
    const int mainWindow = (*main)["hwnd"];

    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuOid}});
    auto found = tool.waitWindowTitled("MIB Walk Setup");
    if (!found)
        throw std::runtime_error("the MIB Walk Setup dialog did not open");
    const int dialog = (*found)["hwnd"];
    choose(tool, dialog, kAgentCombo, "demo-agent");
    choose(tool, dialog, kCommunityCombo, "public");
    choose(tool, dialog, kStartCombo, "sysDescr");
    choose(tool, dialog, kEndCombo, "sysORUpTime.99");
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});

    auto box = tool.waitWindow([](const json &w) { return w["kind"] == "msgbox"; }, 30s);
    if (!box)
        throw std::runtime_error("the walk did not end");
    std::cout << "kv_walk says: " << (*box)["title"].get<std::string>() << ": " << (*box)["text"].get<std::string>()
              << "\n";
    tool.act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    const bool shown = tool.waitControls(mainWindow, [](const json &controls) {
        for (const json &c : controls)
            if (c["id"] == kResultsWindow)
                return c["visible"] == true;
        return false;
    });
    if (!shown)
        throw std::runtime_error("the results window did not show");

    std::cout << "Lines shown by kv_walk:\n";
    std::istringstream lines((*tool.control(mainWindow, kResultsWindow))["text"].get<std::string>());
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::cout << "  " << line << "\n";
    }
    tool.act({{"op", "screenshot"}, {"hwnd", mainWindow}, {"path", screenshotPath}});
    std::cout << "Screenshot of the results window: " << screenshotPath << "\n";

    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    auto code = tool.waitExit();
    if (!code)
        throw std::runtime_error("kv_walk did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_walk_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_walk_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
