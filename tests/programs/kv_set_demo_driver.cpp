// The offscreen demo of kv_set: starts it on the demo database through its automation channel,
// opens the Object Selection dialog, picks the demo agent and the community "private", types a
// new location and contact, presses Set, prints the value the agent returned, writes a
// screenshot of the dialog and exits the tool.
//
// Usage: kv_set_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuAddress = 112;
constexpr int kMenuExit = 103;
constexpr int kRowCombo[2] = {1001, 1009};
constexpr int kRowValue[2] = {1008, 1010};
const std::pair<const char *, const char *> kRows[2] = {{"sysLocation", "Demo lab, rack 2"},
                                                        {"sysContact", "Night shift <noc@localhost>"}};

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
    Program tool("kv_set", dirs);
    auto main = tool.waitWindow([](const json &w) { return w["class"] == "KV_SET" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_set showed no main window");
    int mainWindow = (*main)["hwnd"];

    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAddress}});
    auto found = tool.waitWindowTitled("Object Selection");
    if (!found)
        throw std::runtime_error("the Object Selection dialog did not open");
    int dialog = (*found)["hwnd"];
    choose(tool, dialog, 1006, "demo-agent");
    choose(tool, dialog, 1007, "private");
    for (int row = 0; row < 2; ++row) {
        choose(tool, dialog, kRowCombo[row], kRows[row].first);
        tool.act({{"op", "type"}, {"hwnd", dialog}, {"id", kRowValue[row]}, {"text", kRows[row].second}});
    }
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});

    // The reply shows in red in the first row.
    bool answered = tool.waitControls(dialog, [](const json &controls) {
        for (const json &c : controls)
            if (c["id"] == kRowValue[0])
                return c.value("textcolor", "") == "#ff0000";
        return false;
    });
    for (const json &w : tool.windows())
        if (w["kind"] == "msgbox")
            throw std::runtime_error("kv_set says: " + w["title"].get<std::string>() + ": " + w["text"].get<std::string>());
    if (!answered)
        throw std::runtime_error("no reply came back from the demo agent");

    auto value = tool.control(dialog, kRowValue[0]);
    std::cout << "kv_set wrote sysLocation and sysContact; the demo agent returned for sysLocation:\n  "
              << (value ? (*value)["text"].get<std::string>() : "") << "\n";
    tool.act({{"op", "screenshot"}, {"hwnd", dialog}, {"path", screenshotPath}});
    std::cout << "Screenshot of the dialog: " << screenshotPath << "\n";

    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    auto code = tool.waitExit();
    if (!code)
        throw std::runtime_error("kv_set did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_set_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_set_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
