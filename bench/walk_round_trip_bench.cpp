// Walks of the whole MIB of snmpd (from .1) through a UDP relay that delays every datagram by
// 1 ms each way (then by none), so that the round trip weighs as on a real network: kv_walk by
// get-next beside snmpwalk, and kv_walk by get-bulk (25 repetitions) beside
// snmpbulkwalk -Cr25, all in one run. Prints each side's lines, round trips and median time of
// kRuns walks, and the ratios (targets at 1 ms: get-next within 1.05 times snmpwalk, get-bulk
// within 1.1 times snmpbulkwalk and at least 10 times faster than kv_walk by get-next).
// Usage: walk_round_trip_bench [runs]
#include "bench/delaying_relay.h"
#include "tests/client/kv_driver.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultRuns = 5;
constexpr int kRepetitions = 25;
constexpr double kGetNextTarget = 1.05;
constexpr double kBulkTarget = 1.1;
constexpr double kBulkSpeedUp = 10;
constexpr int kMenuOid = 110;
constexpr int kResultsWindow = 1;

struct Walk {
    long lines = 0;
    long roundTrips = 0;
    double seconds = 0;
};

// What the several runs of one side gave: the median time, the lines and round trips of a run.
struct Side {
    std::string name;
    std::vector<Walk> runs;

    double median() const
    {
        std::vector<double> times;
        for (const Walk &walk : runs)
            times.push_back(walk.seconds);
        std::sort(times.begin(), times.end());
        return times.empty() ? 0 : times[times.size() / 2];
    }
};

std::string database(int relayPort, int repetitions)
{
    return "[Entities]\nrelayed=127.0.0.1," + std::to_string(relayPort) +
           ",500,0,v2c\n[Contexts]\npublic=\n[Walk]\nMaxRepetitions=" + std::to_string(repetitions) +
           "\nResultsLimit=0\n[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n";
}

std::optional<json> findWindow(Program &tool, const std::function<bool(const json &)> &match)
{
    for (const json &w : tool.windows())
        if (match(w))
            return w;
    return std::nullopt;
}

// One walk of kv_walk over the whole MIB: OK pressed, then its ending box awaited with a tight
// poll.
std::optional<Walk> toolWalk(Program &tool, int mainWindow, const kvbench::DelayingRelay &relay)
{
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuOid}});
    auto dialog = tool.waitWindow([](const json &w) { return w["kind"] == "dialog" && w["visible"] == true; });
    if (!dialog)
        return std::nullopt;
    tool.act({{"op", "type"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 1002}, {"text", "relayed"}});
    tool.act({{"op", "type"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 1005}, {"text", "public"}});
    tool.act({{"op", "type"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 1001}, {"text", ""}});
    tool.act({{"op", "type"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 1003}, {"text", ""}});
    const long before = relay.requests();
    const auto started = Clock::now();
    tool.act({{"op", "click"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 1}});
    std::optional<json> box;
    while (!(box = findWindow(tool, [](const json &w) { return w["kind"] == "msgbox"; }))) {
        if (Clock::now() - started > 300s)
            return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
    Walk walk;
    walk.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    walk.roundTrips = relay.requests() - before;
    if ((*box)["text"] != "End of MIB View") {
        std::cerr << "the walk ended with " << (*box)["title"] << ": " << (*box)["text"] << "\n";
        return std::nullopt;
    }
    tool.act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    if (!tool.waitControl(mainWindow, kResultsWindow, [](const json &c) { return c["visible"] == true; }))
        return std::nullopt;
    const std::string text = tool.text(mainWindow, kResultsWindow);
    walk.lines = std::count(text.begin(), text.end(), '\n');
    return walk;
}

// snmpwalk or snmpbulkwalk over the same MIB, through the same relay.
std::optional<Walk> peerWalk(const std::vector<std::string> &command, const kvbench::DelayingRelay &relay)
{
    const long before = relay.requests();
    const auto started = Clock::now();
    const CommandResult result = runCommand(command, 300s);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (result.status != 0) {
        std::cerr << command[0] << " failed: " << result.out << "\n";
        return std::nullopt;
    }
    Walk walk;
    walk.seconds = seconds;
    walk.roundTrips = relay.requests() - before;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(".1", 0) == 0 && line.find("No more variables left in this MIB View") == std::string::npos)
            ++walk.lines;
    return walk;
}

void print(const Side &side)
{
    const Walk &first = side.runs.front();
    std::cout << "  " << std::left << std::setw(22) << side.name << std::right << std::setw(7) << first.lines
              << " lines " << std::setw(6) << first.roundTrips << " round trips   median " << std::fixed
              << std::setprecision(3) << side.median() << " s\n";
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
    setenv("MIBS", "", 1); // the peers load no MIB files, as the kit needs none
    TestDirs dirs;
    Agent agent(dirs, {"dontLogTCPWrappersConnects yes"});
    bool met = true;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
    for (const auto delay : {std::chrono::microseconds(1000), std::chrono::microseconds(0)}) {
        kvbench::DelayingRelay relay(agent.port(), delay);
        const std::string endpoint = "127.0.0.1:" + std::to_string(relay.port());
        Side sides[] = {{"kv_walk get-next", {}},
                        {"snmpwalk", {}},
                        {"kv_walk get-bulk 25", {}},
                        {"snmpbulkwalk -Cr25", {}}};
        for (int run = 0; run < runs; ++run) {
            for (int side = 0; side < 4; ++side) {
                std::optional<Walk> walk;
                if (side == 0 || side == 2) {
                    dirs.writeWinFile("KV_WSNMP.INI", database(relay.port(), side == 0 ? 0 : kRepetitions));
                    if (!tool) {
                        tool = std::make_unique<Program>("kv_walk", dirs);
                        mainWindow = tool->mainWindow("KV_WALK");
                    }
                    walk = toolWalk(*tool, mainWindow, relay);
                } else if (side == 1) {
                    walk = peerWalk({"snmpwalk", "-v2c", "-c", "public", "-On", "-t", "5", endpoint, ".1"}, relay);
                } else {
                    walk = peerWalk({"snmpbulkwalk", "-v2c", "-c", "public", "-On", "-t", "5",
                                     "-Cr" + std::to_string(kRepetitions), endpoint, ".1"},
                                    relay);
                }
                if (!walk) {
                    std::cerr << sides[side].name << " failed\n";
                    return 1;
                }
                sides[side].runs.push_back(*walk);
            }
        }
        std::cout << "delay " << delay.count() << " us each way, " << runs << " runs:\n";
        for (const Side &side : sides)
            print(side);
        const double getNext = sides[0].median() / sides[1].median();
        const double bulk = sides[2].median() / sides[3].median();
        const double speedUp = sides[0].median() / sides[2].median();
        std::cout << std::setprecision(3) << "  kv_walk get-next / snmpwalk:      " << getNext
                  << "\n  kv_walk get-bulk / snmpbulkwalk:  " << bulk
                  << "\n  kv_walk get-next / get-bulk:      " << speedUp << "\n";
        if (delay.count() > 0) {
            std::cout << "  targets: at most " << kGetNextTarget << ", at most " << kBulkTarget << ", at least "
                      << kBulkSpeedUp << "\n";
            met = getNext <= kGetNextTarget && bulk <= kBulkTarget && speedUp >= kBulkSpeedUp;
        }
    }
    // The helper would leave after its grace period; the benchmark's directories go now.
    tool.reset();
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    return met ? 0 : 2;
}
