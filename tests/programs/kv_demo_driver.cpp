// The offscreen demo: starts kv_get on the demo database through its automation channel,
// opens the Object Selection dialog, picks the demo agent, the community "public" and the
// system group rows, presses Get, prints the values the dialog shows, writes a screenshot of
// the dialog and exits the tool.
//
// Usage: kv_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/object_selection.h"
#include "tests/programs/demo_driver.h"

#include <iostream>

using namespace kvdemo;
using namespace kvtest::object_selection;

namespace {

const char *const kRows[5] = {"sysDescr", "sysUpTime", "sysName", "sysLocation", "sysContact"};

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    TestDirs dirs;
    installDemoDatabase(dirs, iniPath);
    Program tool("kv_get", dirs);
    const int mainWindow = tool.mainWindow("KV_GET");

    const int dialog = tool.openDialog(mainWindow, kMenuAddress, "Object Selection");
    tool.choose(dialog, kAgentCombo, "demo-agent");
    tool.choose(dialog, kCommunityCombo, "public");
    for (int row = 0; row < 5; ++row)
        tool.choose(dialog, kRowCombo[row], kRows[row]);
    tool.click(dialog, 1);

    const bool answered =
        tool.waitControl(dialog, kRowValue[0], [](const json &c) { return !c["text"].get<std::string>().empty(); });
    if (!answered) {
        for (const json &w : tool.messageBoxes())
            std::cerr << "kv_get says: " << w["title"].get<std::string>() << ": " << w["text"].get<std::string>() << "\n";
        throw std::runtime_error("no values came back from the demo agent");
    }

    std::cout << "Values shown by kv_get:\n";
    for (int row = 0; row < 5; ++row)
        std::cout << "  " << kRows[row] << std::string(14 - std::string(kRows[row]).size(), ' ')
                  << tool.text(dialog, kRowValue[row]) << "\n";
    saveScreenshot(tool, dialog, screenshotPath, "dialog");
    return exitProgram(tool);
}

} // namespace

int main(int argc, char **argv)
{
    return runDemo(argc, argv, "kv_demo_driver", run);
}
