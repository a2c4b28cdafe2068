// The offscreen demo of kv_set: starts it on the demo database through its automation channel,
// opens the Object Selection dialog, picks the demo agent and the community "private", types a
// new location and contact, presses Set, prints the value the agent returned, writes a
// screenshot of the dialog and exits the tool.
//
// Usage: kv_set_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/object_selection.h"
#include "tests/programs/demo_driver.h"

#include <iostream>

using namespace kvdemo;
using namespace kvtest::object_selection;

namespace {

const std::pair<const char *, const char *> kRows[2] = {{"sysLocation", "Demo lab, rack 2"},
                                                        {"sysContact", "Night shift <noc@localhost>"}};

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    TestDirs dirs;
    installDemoDatabase(dirs, iniPath);
    Program tool("kv_set", dirs);
    const int mainWindow = tool.mainWindow("KV_SET");

    const int dialog = tool.openDialog(mainWindow, kMenuAddress, "Object Selection");
    tool.choose(dialog, kAgentCombo, "demo-agent");
    tool.choose(dialog, kCommunityCombo, "private");
    for (int row = 0; row < 2; ++row) {
        tool.choose(dialog, kRowCombo[row], kRows[row].first);
        tool.type(dialog, kRowValue[row], kRows[row].second);
    }
    tool.click(dialog, 1);

    // The reply shows in red in the first row.
    const bool answered =
        tool.waitControl(dialog, kRowValue[0], [](const json &c) { return c.value("textcolor", "") == "#ff0000"; });
    failIfBoxShown(tool);
    if (!answered)
        throw std::runtime_error("no reply came back from the demo agent");

    std::cout << "kv_set wrote sysLocation and sysContact; the demo agent returned for sysLocation:\n  "
              << tool.text(dialog, kRowValue[0]) << "\n";
    saveScreenshot(tool, dialog, screenshotPath, "dialog");
    return exitProgram(tool);
}

} // namespace

int main(int argc, char **argv)
{
    return runDemo(argc, argv, "kv_set_demo_driver", run);
}
