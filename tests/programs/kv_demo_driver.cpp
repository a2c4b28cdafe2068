// The offscreen demo: starts kv_get on the demo database through its automation channel,
// opens the Object Selection dialog, picks the demo agent, the community "public" and the
// system group rows, presses Get, prints the values the dialog shows, writes a screenshot of
// the dialog and exits the tool.
//
// Usage: kv_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuAddress = 112;
constexpr int kMenuExit = 40003;
constexpr int kRowCombo[5] = {1001, 1009, 1011, 1013, 1014};
constexpr int kRowValue[5] = {1008, 1010, 1012, 1000, 1015};
const char *const kRows[5] = {"sysDescr", "sysUpTime", "sysName", "sysLocation", "sysContact"};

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
    Program tool("kv_get", dirs);
    auto main = tool.waitWindow([](const json &w) { return w["class"] == "KV_GET" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_get showed no main window");
    int mainWindow = (*main)["hwnd"];

    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAddress}});
    auto found = tool.waitWindowTitled("Object Selection");
    if (!found)
        throw std::runtime_error("the Object Selection dialog did not open");
    int dialog = (*found)["hwnd"];
    choose(tool, dialog, 1006, "demo-agent");
    choose(tool, dialog, 1007, "public");
    for (int row = 0; row < 5; ++row)
        choose(tool, dialog, kRowCombo[row], kRows[row]);
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});

    bool answered = tool.waitControls(dialog, [](const json &controls) {
        for (const json &c : controls)
            if (c["id"] == kRowValue[0])
                return !c["text"].get<std::string>().empty();
        return false;
    });
    if (!answered) {
        for (const json &w : tool.windows())
            if (w["kind"] == "msgbox")
                std::cerr << "kv_get says: " << w["title"].get<std::string>() << ": " << w["text"].get<std::string>() << "\n";
        throw std::runtime_error("no values came back from the demo agent");
    }

    std::cout << "Values shown by kv_get:\n";
    for (int row = 0; row < 5; ++row) {
        auto value = tool.control(dialog, kRowValue[row]);
        std::cout << "  " << kRows[row] << std::string(14 - std::string(kRows[row]).size(), ' ')
                  << (value ? (*value)["text"].get<std::string>() : "") << "\n";
    }
    tool.act({{"op", "screenshot"}, {"hwnd", dialog}, {"path", screenshotPath}});
    std::cout << "Screenshot of the dialog: " << screenshotPath << "\n";

    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    auto code = tool.waitExit();
    if (!code)
        throw std::runtime_error("kv_get did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
