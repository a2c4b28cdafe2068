// The offscreen demo: starts a tool of the kit on the demo database through its automation
// channel, does what an operator would first try with it (kv_get: the system group of the demo
// agent; kv_set: a new location and contact), prints what the tool shows, writes a screenshot
// of its dialog and exits the tool.
//
// Usage: kv_demo_driver <program> <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;

namespace {

constexpr int kMenuAddress = 112;
constexpr int kGetExit = 40003;
constexpr int kSetExit = 103;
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

// The tool started on the demo database, with its main window.
struct DemoTool {
    DemoTool(const std::string &program, const std::string &className, const std::string &ini)
    {
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        tool = std::make_unique<Program>(program, dirs);
        auto main = tool->waitWindow([&](const json &w) { return w["class"] == className && w["kind"] == "window"; });
        if (!main)
            throw std::runtime_error(program + " showed no main window");
        mainWindow = (*main)["hwnd"];
    }

    int openDialog(int command)
    {
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", command}});
        auto found = tool->waitWindowTitled("Object Selection");
        if (!found)
            throw std::runtime_error("the Object Selection dialog did not open");
        return (*found)["hwnd"];
    }

    // Waits until the field shows a text; on failure names the boxes the tool shows.
    void waitForText(int dialog, int field, const std::string &what)
    {
        bool answered = tool->waitControls(dialog, [field](const json &controls) {
            for (const json &c : controls)
                if (c["id"] == field)
                    return !c["text"].get<std::string>().empty();
            return false;
        });
        if (answered)
            return;
        for (const json &w : tool->windows())
            if (w["kind"] == "msgbox")
                std::cerr << "the tool says: " << w["title"].get<std::string>() << ": " << w["text"].get<std::string>()
                          << "\n";
        throw std::runtime_error(what);
    }

    std::string text(int dialog, int field)
    {
        auto value = tool->control(dialog, field);
        return value ? (*value)["text"].get<std::string>() : "";
    }

    // Screenshot of the dialog, then Cancel and Exit; the tool's exit code.
    int finish(int dialog, const std::string &screenshotPath, int exitCommand)
    {
        tool->act({{"op", "screenshot"}, {"hwnd", dialog}, {"path", screenshotPath}});
        std::cout << "Screenshot of the dialog: " << screenshotPath << "\n";
        tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", exitCommand}});
        auto code = tool->waitExit();
        if (!code)
            throw std::runtime_error("the tool did not exit");
        return *code;
    }

    TestDirs dirs;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

// kv_get: the system group of the demo agent.
int demoGet(const std::string &ini, const std::string &screenshotPath)
{
    DemoTool demo("kv_get", "KV_GET", ini);
    int dialog = demo.openDialog(kMenuAddress);
    choose(*demo.tool, dialog, 1006, "demo-agent");
    choose(*demo.tool, dialog, 1007, "public");
    for (int row = 0; row < 5; ++row)
        choose(*demo.tool, dialog, kRowCombo[row], kRows[row]);
    demo.tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});
    demo.waitForText(dialog, kRowValue[0], "no values came back from the demo agent");

    std::cout << "Values shown by kv_get:\n";
    for (int row = 0; row < 5; ++row)
        std::cout << "  " << kRows[row] << std::string(14 - std::string(kRows[row]).size(), ' ')
                  << demo.text(dialog, kRowValue[row]) << "\n";
    return demo.finish(dialog, screenshotPath, kGetExit);
}

// kv_set: a new location and contact for the demo agent, through the community "private".
int demoSet(const std::string &ini, const std::string &screenshotPath)
{
    DemoTool demo("kv_set", "KV_SET", ini);
    int dialog = demo.openDialog(kMenuAddress);
    choose(*demo.tool, dialog, 1006, "demo-agent");
    choose(*demo.tool, dialog, 1007, "private");
    const std::pair<const char *, const char *> rows[] = {{"sysLocation", "Demo lab, rack 2"},
                                                          {"sysContact", "Night shift <noc@localhost>"}};
    for (int row = 0; row < 2; ++row) {
        choose(*demo.tool, dialog, kRowCombo[row], rows[row].first);
        demo.tool->act({{"op", "type"}, {"hwnd", dialog}, {"id", kRowValue[row]}, {"text", rows[row].second}});
    }
    demo.tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});
    // The reply shows in red in the first row.
    bool answered = demo.tool->waitControls(dialog, [](const json &controls) {
        for (const json &c : controls)
            if (c["id"] == kRowValue[0])
                return c.value("textcolor", "") == "#ff0000";
        return false;
    });
    for (const json &w : demo.tool->windows())
        if (w["kind"] == "msgbox")
            throw std::runtime_error("kv_set says: " + w["title"].get<std::string>() + ": " + w["text"].get<std::string>());
    if (!answered)
        throw std::runtime_error("no reply came back from the demo agent");
    std::cout << "kv_set wrote, and the demo agent returned for sysLocation:\n  "
              << demo.text(dialog, kRowValue[0]) << "\n";
    return demo.finish(dialog, screenshotPath, kSetExit);
}

int run(const std::string &program, const std::string &iniPath, const std::string &screenshotPath)
{
    std::ifstream ini(iniPath);
    if (!ini)
        throw std::runtime_error("cannot read " + iniPath);
    std::stringstream contents;
    contents << ini.rdbuf();
    if (program == "kv_get")
        return demoGet(contents.str(), screenshotPath);
    if (program == "kv_set")
        return demoSet(contents.str(), screenshotPath);
    throw std::runtime_error("no offscreen demo of " + program);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: kv_demo_driver <program> <KV_WSNMP.INI> <screenshot.png>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2], argv[3]);
    } catch (const std::exception &e) {
        std::cerr << "kv_demo_driver: " << e.what() << "\n";
        return 1;
    }
}
