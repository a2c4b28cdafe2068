// The offscreen demo of kv_poll: starts it on the demo database through its automation channel,
// opens the Object Selection dialog, picks the demo agent, the community "public", sysUpTime,
// sysDescr and sysName and a frequency of 1 second, presses Start, prints the rows and the
// counters at each of the first replies, writes a screenshot of the dialog while it polls, then
// stops, cancels and exits the tool.
//
// Usage: kv_poll_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuAddress = 112;
constexpr int kMenuExit = 103;
constexpr int kFrequency = 1016;
constexpr int kPolls = 1018;
constexpr int kReplies = 1020;
constexpr int kRowCombo[3] = {1001, 1009, 1011};
constexpr int kRowValue[3] = {1008, 1010, 1012};
const char *const kRows[3] = {"sysUpTime", "sysDescr", "sysName"};
constexpr int kRepliesShown = 3;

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

std::string fieldText(const json &controls, int id)
{
    for (const json &c : controls)
        if (c["id"] == id)
            return c["text"];
    return "";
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
    Program tool("kv_poll", dirs);
    auto main = tool.waitWindow([](const json &w) { return w["class"] == "KV_POLL" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_poll showed no main window");
    int mainWindow = (*main)["hwnd"];

    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAddress}});
    auto found = tool.waitWindowTitled("Object Selection");
    if (!found)
        throw std::runtime_error("the Object Selection dialog did not open");
    int dialog = (*found)["hwnd"];
    choose(tool, dialog, 1006, "demo-agent");
    choose(tool, dialog, 1007, "public");
    for (int row = 0; row < 3; ++row)
        choose(tool, dialog, kRowCombo[row], kRows[row]);
    tool.act({{"op", "type"}, {"hwnd", dialog}, {"id", kFrequency}, {"text", "1"}});
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});

    std::cout << "kv_poll polls every second:\n";
    for (int reply = 1; reply <= kRepliesShown; ++reply) {
        json shown;
        bool answered = tool.waitControls(dialog, [&](const json &controls) {
            shown = controls;
            return fieldText(controls, kReplies) == std::to_string(reply);
        });
        if (!answered) {
            for (const json &w : tool.windows())
                if (w["kind"] == "msgbox")
                    std::cerr << "kv_poll says: " << w["title"].get<std::string>() << ": " << w["text"].get<std::string>() << "\n";
            throw std::runtime_error("no reply came back from the demo agent");
        }
        std::cout << "  Polls: " << fieldText(shown, kPolls) << "  Replies: " << fieldText(shown, kReplies) << "\n";
        for (int row = 0; row < 3; ++row)
            std::cout << "    " << kRows[row] << std::string(12 - std::string(kRows[row]).size(), ' ')
                      << fieldText(shown, kRowValue[row]) << "\n";
    }
    tool.act({{"op", "screenshot"}, {"hwnd", dialog}, {"path", screenshotPath}});
    std::cout << "Screenshot of the dialog while polling: " << screenshotPath << "\n";

    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}}); // Stop
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}}); // Cancel
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    auto code = tool.waitExit();
    if (!code)
        throw std::runtime_error("kv_poll did not exit");
    return *code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: kv_poll_demo_driver <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "kv_poll_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
