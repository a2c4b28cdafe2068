// The offscreen demo of kv_poll: starts it on the demo database through its automation channel,
// opens the Object Selection dialog, picks the demo agent, the community "public", sysUpTime,
// sysDescr and sysName and a frequency of 1 second, presses Start, prints the rows and the
// counters at each of the first replies and what the main window's graph holds, writes a
// screenshot of the dialog while it polls, then stops, cancels and exits the tool.
//
// Usage: kv_poll_demo_driver <KV_WSNMP.INI> <screenshot.png>
#include "tests/client/object_selection.h"
#include "tests/programs/demo_driver.h"

#include <algorithm>
#include <iostream>

using namespace kvdemo;
using namespace kvtest::object_selection;

namespace {

constexpr int kFrequency = 1016;
constexpr int kPolls = 1018;
constexpr int kReplies = 1020;
const char *const kRows[3] = {"sysUpTime", "sysDescr", "sysName"};
constexpr int kRepliesShown = 3;
constexpr int kGraph = 200;

// The unit a panel's values are drawn in: seconds for TimeTicks, per second for a rate.
std::string unitOf(const json &panel)
{
    if (panel["kind"] == "time")
        return " s";
    if (panel["kind"] == "rate")
        return " /s";
    return "";
}

// Each panel of the graph: how it draws its values, its points and the latest, in the units
// the graph shows them in.
void printGraph(Program &tool, int mainWindow)
{
    std::cout << "The main window's graph:\n";
    const json panels = tool.act({{"op", "graph"}, {"hwnd", mainWindow}, {"id", kGraph}})["panels"];
    for (const json &panel : panels) {
        const std::string name = panel["name"];
        std::cout << "    " << name << std::string(12 - std::min<std::size_t>(name.size(), 11), ' ');
        if (panel["kind"] == "text") {
            std::cout << "named only (not a number)\n";
            continue;
        }
        int points = 0;
        double latest = 0;
        for (const json &point : panel["points"])
            if (point.contains("v"))
                ++points, latest = point["v"];
        std::cout << (panel["kind"] == "time" ? "drawn as time, " : panel["kind"] == "rate" ? "drawn as a rate, " : "")
                  << points << " points";
        if (points > 0)
            std::cout << ", latest " << latest << unitOf(panel);
        std::cout << "\n";
    }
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
    TestDirs dirs;
    installDemoDatabase(dirs, iniPath);
    Program tool("kv_poll", dirs);
    const int mainWindow = tool.mainWindow("KV_POLL");

    const int dialog = tool.openDialog(mainWindow, kMenuAddress, "Object Selection");
    tool.choose(dialog, kAgentCombo, "demo-agent");
    tool.choose(dialog, kCommunityCombo, "public");
    for (int row = 0; row < 3; ++row)
        tool.choose(dialog, kRowCombo[row], kRows[row]);
    tool.type(dialog, kFrequency, "1");
    tool.click(dialog, 1);

    std::cout << "kv_poll polls every second:\n";
    for (int reply = 1; reply <= kRepliesShown; ++reply) {
        json shown;
        bool answered = tool.waitControls(dialog, [&](const json &controls) {
            shown = controls;
            return fieldText(controls, kReplies) == std::to_string(reply);
        });
        if (!answered) {
            for (const json &w : tool.messageBoxes())
                std::cerr << "kv_poll says: " << w["title"].get<std::string>() << ": " << w["text"].get<std::string>() << "\n";
            throw std::runtime_error("no reply came back from the demo agent");
        }
        std::cout << "  Polls: " << fieldText(shown, kPolls) << "  Replies: " << fieldText(shown, kReplies) << "\n";
        for (int row = 0; row < 3; ++row)
            std::cout << "    " << kRows[row] << std::string(12 - std::string(kRows[row]).size(), ' ')
                      << fieldText(shown, kRowValue[row]) << "\n";
    }
    printGraph(tool, mainWindow);
    saveScreenshot(tool, dialog, screenshotPath, "dialog while polling");

    tool.click(dialog, 1); // Stop
    return exitProgram(tool);
}

} // namespace

int main(int argc, char **argv)
{
    return runDemo(argc, argv, "kv_poll_demo_driver", run);
}
