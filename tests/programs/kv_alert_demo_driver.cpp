// The offscreen demo of the trap sender: starts kv_alert on the demo database through its
// automation channel, opens the "Trap PDU Setup" dialog, picks the alarm "fan", writes a
// screenshot of the dialog, presses Send, sends the same trap again from the menu and exits.
// The demo trap receiver shows the two traps arriving.
//
// Usage: kv_alert_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuBuild = 40001;
constexpr int kMenuSend = 40002;
constexpr int kMenuExit = 40005;
constexpr int kAlarmCombo = 1007;
constexpr const char *kAlarm = "fan";

// Message boxes are how the sender says a trap did not go out.
void failIfBoxShown(Program &tool)
{
    for (const json &w : tool.windows())
        if (w["kind"] == "msgbox")
            throw std::runtime_error("kv_alert says: " + w["title"].get<std::string>() + ": " +
                                     w["text"].get<std::string>());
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
    Program tool("kv_alert", dirs);
    auto main = tool.waitWindow([](const json &w) { return w["class"] == "KV_ALERT" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_alert showed no main window");
    int mainWindow = (*main)["hwnd"];

    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuBuild}});
    auto found = tool.waitWindowTitled("Trap PDU Setup");
    if (!found)
        throw std::runtime_error("the Trap PDU Setup dialog did not open");
    int dialog = (*found)["hwnd"];
    auto alarms = tool.control(dialog, kAlarmCombo);
    const json &items = (*alarms)["items"];
    auto alarm = std::find(items.begin(), items.end(), kAlarm);
    if (alarm == items.end())
        throw std::runtime_error(std::string("the alarm \"") + kAlarm + "\" is not in the list " + items.dump());
    tool.act({{"op", "select"}, {"hwnd", dialog}, {"id", kAlarmCombo}, {"index", alarm - items.begin()}});

    std::cout << "Trap built by kv_alert:\n";
    for (const json &c : tool.controls(dialog))
        if (c["class"] == "Edit" || c["class"] == "ComboBox")
            std::cout << "  field " << c["id"] << ": " << c["text"].get<std::string>() << "\n";
    tool.act({{"op", "screenshot"}, {"hwnd", dialog}, {"path", screenshotPath}});
    std::cout << "Screenshot of the dialog: " << screenshotPath << "\n";

    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});
    if (!waitUntil([&] {
            for (const json &w : tool.windows())
                if (w["kind"] != "window")
                    return false;
            return true;
        })) {
        failIfBoxShown(tool);
        throw std::runtime_error("the dialog did not close after Send");
    }
    std::cout << "Sent from the dialog; sending the same trap again with File > Send.\n";
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSend}});
    // A send that fails says so in a box at once.
    if (tool.waitMessageBox(1s))
        failIfBoxShown(tool);

    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    auto code = tool.waitExit();
    if (!code)
        throw std::runtime_error("kv_alert did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_alert_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    // Each line shows as it is written, in step with the receiver's lines in the same terminal.
    std::cout << std::unitbuf;
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_alert_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
