// The offscreen demo of the trap sender: starts kv_alert on the demo database through its
// automation channel, opens the "Trap PDU Setup" dialog, picks the alarm "fan", writes a
// screenshot of the dialog, presses Send, sends the same trap again from the menu and exits.
// The demo trap receiver shows the two traps arriving.
//
// Usage: kv_alert_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/programs/demo_driver.h"

#include <iostream>

using namespace kvdemo;
using namespace std::chrono_literals;

namespace {

constexpr int kMenuBuild = 40001;
constexpr int kMenuSend = 40002;
constexpr int kAlarmCombo = 1007;

int run(const std::string &iniPath, const std::string &screenshotPath)
{
    TestDirs dirs;
    installDemoDatabase(dirs, iniPath);
    Program tool("kv_alert", dirs);
    const int mainWindow = tool.mainWindow("KV_ALERT");

    const int dialog = tool.openDialog(mainWindow, kMenuBuild, "Trap PDU Setup");
    tool.choose(dialog, kAlarmCombo, "fan");

    std::cout << "Trap built by kv_alert:\n";
    const std::vector<json> controls = tool.controls(dialog);
    for (const json &c : controls)
        if (c["class"] == "Edit" || c["class"] == "ComboBox") {
            const std::string label = labelOf(controls, c);
            std::cout << "  " << label << std::string(label.size() < 17 ? 17 - label.size() : 1, ' ')
                      << c["text"].get<std::string>() << "\n";
        }
    saveScreenshot(tool, dialog, screenshotPath, "dialog");

    // Message boxes are how the sender says a trap did not go out.
    tool.click(dialog, 1);
    if (!waitOnlyWindows(tool)) {
        failIfBoxShown(tool);
        throw std::runtime_error("the dialog did not close after Send");
    }
    std::cout << "Sent from the dialog; sending the same trap again with File > Send.\n";
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSend}});
    // A send that fails says so in a box at once.
    if (tool.waitMessageBox(1s))
        failIfBoxShown(tool);
    return exitProgram(tool);
}

} // namespace

int main(int argc, char **argv)
{
    // Each line shows as it is written, in step with the receiver's lines in the same terminal.
    std::cout << std::unitbuf;
    return runDemo(argc, argv, "kv_alert_demo_driver", run);
}
