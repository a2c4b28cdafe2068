// The walk tool kv_walk from "OK" to the end of a walk of the agent's mib-2 subtree (the
// 64,000-byte stop), beside snmpwalk -v1 over the same identifiers of the same agent in the
// same run: the time per get-next of each and their ratio (target: at most 1.3 times
// snmpwalk's). Each side walks kRuns times; the best run counts.
#include "tests/client/kv_driver.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr double kTargetRatio = 1.3;
constexpr int kMenuOid = 110;
constexpr int kResultsWindow = 1;

struct Walk {
    int requests = 0;
    double seconds = 0;
    std::string lastId;
};

double perRequestMicroseconds(const Walk &walk) { return walk.seconds * 1e6 / walk.requests; }

std::optional<json> findWindow(Program &tool, const std::function<bool(const json &)> &match)
{
    for (const json &w : tool.windows())
        if (match(w))
            return w;
    return std::nullopt;
}

// One walk of kv_walk: OK pressed, then the "Out of memory" box awaited with a tight poll.
std::optional<Walk> toolWalk(Program &tool, int mainWindow)
{
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuOid}});
    auto dialog = tool.waitWindow([](const json &w) { return w["kind"] == "dialog" && w["visible"] == true; });
    if (!dialog)
        return std::nullopt;
    // The ending box is left empty, so the walk runs until the results are full.
    tool.act({{"op", "type"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 1003}, {"text", ""}});
    const auto started = Clock::now();
    tool.act({{"op", "click"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 1}});
    std::optional<json> box;
    while (!(box = findWindow(tool, [](const json &w) { return w["kind"] == "msgbox"; }))) {
        if (Clock::now() - started > 60s)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    Walk walk;
    walk.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if ((*box)["title"] != "Out of memory") {
        std::cerr << "the walk ended with " << (*box)["title"] << ": " << (*box)["text"] << "\n";
        return std::nullopt;
    }
    tool.act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    if (!tool.waitControls(mainWindow, [](const json &controls) {
            for (const json &c : controls)
                if (c["id"] == kResultsWindow)
                    return c["visible"] == true;
            return false;
        }))
        return std::nullopt;
    const std::string text = (*tool.control(mainWindow, kResultsWindow))["text"];
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        ++walk.requests; // one get-next a line
        walk.lastId = line.substr(0, line.find('='));
    }
    return walk;
}

// snmpwalk over the same identifiers: from mib-2 up to the tool's last one (-CE ends the walk
// at it, so its reply is the last).
std::optional<Walk> snmpwalk(const std::string &endpoint, const std::string &lastId)
{
    const auto started = Clock::now();
    const CommandResult result =
        runCommand({"snmpwalk", "-v1", "-c", "public", "-On", "-CE", lastId, endpoint, "1.3.6.1.2.1"}, 120s);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (result.status != 0)
        return std::nullopt;
    Walk walk;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(".1.3.6.1.2.1", 0) == 0)
            ++walk.requests;
    ++walk.requests; // the get-next that reaches the end
    walk.seconds = seconds;
    return walk;
}

} // namespace

int main()
{
    setenv("MIBS", "", 1); // snmpwalk loads no MIB files, as the kit needs none
    TestDirs dirs;
    Agent agent(dirs);
    dirs.writeWinFile("KV_WSNMP.INI", "[Entities]\ndemo-agent=127.0.0.1," + std::to_string(agent.port()) +
                                          ",500,0,v1\n[Contexts]\npublic=\n[MIB Variables]\nmib-2=1.3.6.1.2.1\n"
                                          "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                          std::to_string(freeUdpPort()) + "\n");
    Program tool("kv_walk", dirs);
    auto main = tool.waitWindow([](const json &w) { return w["class"] == "KV_WALK" && w["kind"] == "window"; });
    if (!main)
        return 1;
    const int mainWindow = (*main)["hwnd"];

    std::optional<Walk> bestTool, bestSnmpwalk;
    for (int run = 0; run < kRuns; ++run) {
        const auto mine = toolWalk(tool, mainWindow);
        if (!mine) {
            std::cerr << "the kv_walk walk failed\n";
            return 1;
        }
        const auto theirs = snmpwalk(agent.endpoint(), mine->lastId);
        if (!theirs) {
            std::cerr << "snmpwalk failed\n";
            return 1;
        }
        std::cout << "run " << run + 1 << ": kv_walk " << perRequestMicroseconds(*mine) << " us, snmpwalk "
                  << perRequestMicroseconds(*theirs) << " us per request\n";
        if (!bestTool || perRequestMicroseconds(*mine) < perRequestMicroseconds(*bestTool))
            bestTool = mine;
        if (!bestSnmpwalk || perRequestMicroseconds(*theirs) < perRequestMicroseconds(*bestSnmpwalk))
            bestSnmpwalk = theirs;
    }

    const double mineUs = perRequestMicroseconds(*bestTool);
    const double theirsUs = perRequestMicroseconds(*bestSnmpwalk);
    const double ratio = mineUs / theirsUs;
    std::cout << "kv_walk:  " << bestTool->requests << " requests, " << mineUs << " us per request\n"
              << "snmpwalk: " << bestSnmpwalk->requests << " requests, " << theirsUs << " us per request\n"
              << "ratio: " << ratio << " (target at most " << kTargetRatio << ")\n";

    // The helper would leave after its grace period; the benchmark's directories go now.
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    return ratio <= kTargetRatio ? 0 : 2;
}
