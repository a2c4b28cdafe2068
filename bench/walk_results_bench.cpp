// kv_walk with a walk of 100,000 lines (a get-bulk walk of the scripted agent, [Walk]
// ResultsLimit=0): the time Snapshot takes to show them, and the time "Save as..." takes to
// write them and show them again, each the median of kRuns (target: each under 2 s). The
// times are taken through the automation channel, from the command to the program's answer
// once its effect is there, so they include the channel's own reading of the window.
#include "bench/median.h"
#include "tests/client/kv_driver.h"
#include "tests/client/scripted_agent.h"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>

using namespace kvtest;
namespace snmp = kv::snmp;
using Clock = std::chrono::steady_clock;

namespace {

using kv::bench::median;

constexpr int kRuns = 5;
constexpr std::uint32_t kLines = 100000;
constexpr int kRepetitions = 100;
constexpr double kTargetSeconds = 2.0;
constexpr int kMenuSaveAs = 102;
constexpr int kMenuSnapshot = 104;
constexpr int kMenuOid = 110;
constexpr int kResultsWindow = 1;
const std::vector<std::uint32_t> kBase = {1, 3, 6, 1, 4, 1, 99999, 1};

// The agent's MIB: kBase.1 to kBase.kLines, each an OCTET STRING naming its number.
AgentReply bulkReply(const ReceivedRequest &request)
{
    if (!request.message || request.message->pdu.bindings.empty())
        return silence();
    const std::vector<std::uint32_t> &asked = request.message->pdu.bindings[0].name;
    std::uint32_t next = 1;
    if (asked.size() > kBase.size() && std::equal(kBase.begin(), kBase.end(), asked.begin()))
        next = asked[kBase.size()] + 1;
    else if (asked > kBase)
        next = kLines + 1;
    std::vector<snmp::VarBind> bindings;
    for (int i = 0; i < request.message->pdu.errorIndex; ++i, ++next) {
        std::vector<std::uint32_t> name = kBase;
        name.push_back(next);
        if (next > kLines) {
            bindings.push_back({name, exceptionValue(snmp::syntax::EndOfMibView)});
            break;
        }
        bindings.push_back({name, octetValue("result line " + std::to_string(next))});
    }
    return answer(bindings);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool resultsShown(Program &tool, int mainWindow, std::size_t size)
{
    return tool.waitControl(
        mainWindow, kResultsWindow,
        [&](const json &c) { return c["visible"] == true && c["text"].get_ref<const std::string &>().size() == size; },
        60s);
}

} // namespace

int main()
{
    TestDirs dirs;
    ScriptedAgent agent;
    agent.otherwise([](const ReceivedRequest &request, std::size_t) { return bulkReply(request); });
    dirs.writeWinFile("KV_WSNMP.INI", "[Entities]\nscripted=127.0.0.1," + std::to_string(agent.port()) +
                                          ",500,0,v2c\n[Contexts]\npublic=\n[Walk]\nMaxRepetitions=" +
                                          std::to_string(kRepetitions) +
                                          "\nResultsLimit=0\n[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                          std::to_string(freeUdpPort()) + "\n");
    Program tool("kv_walk", dirs);
    const int mainWindow = tool.mainWindow("KV_WALK");

    // The walk, with its own ending box and Snapshot.
    int dialog = tool.openDialog(mainWindow, kMenuOid, "MIB Walk Setup");
    tool.type(dialog, 1002, "scripted");
    tool.type(dialog, 1005, "public");
    const auto walkStart = Clock::now();
    tool.click(dialog, 1);
    auto box = tool.waitMessageBoxTitled("End of MIB Walk", 120s);
    if (!box) {
        std::cerr << "the walk did not end\n";
        return 1;
    }
    const double walkSeconds = secondsSince(walkStart);
    tool.answer(*box);
    if (!tool.waitControl(mainWindow, kResultsWindow, [](const json &c) { return c["visible"] == true; }, 60s))
        return 1;
    const std::string text = tool.text(mainWindow, kResultsWindow);
    const long lines = std::count(text.begin(), text.end(), '\n');
    if (lines != kLines) {
        std::cerr << "the walk gave " << lines << " lines\n";
        return 1;
    }

    std::vector<double> snapshots, saves;
    for (int run = 0; run < kRuns; ++run) {
        // Opening the dialog empties and hides the window; Snapshot then fills it anew.
        dialog = tool.openDialog(mainWindow, kMenuOid, "MIB Walk Setup");
        tool.click(dialog, 2);
        tool.waitWindowGone(dialog);
        auto start = Clock::now();
        tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSnapshot}});
        if (!resultsShown(tool, mainWindow, text.size()))
            return 1;
        snapshots.push_back(secondsSince(start));

        const std::filesystem::path file = dirs.work() / ("walk" + std::to_string(run) + ".log");
        tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveAs}});
        auto fileDialog = tool.waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
        if (!fileDialog)
            return 1;
        start = Clock::now();
        tool.act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", file.string()}});
        if (!waitUntil([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) == text.size(); },
                       60s) ||
            !resultsShown(tool, mainWindow, text.size()))
            return 1;
        saves.push_back(secondsSince(start));
    }
    std::cout << std::fixed << std::setprecision(3) << lines << " lines, " << text.size() << " bytes, walked in "
              << walkSeconds << " s by get-bulk (" << kRepetitions << " repetitions)\n"
              << "Snapshot: median " << median(snapshots) << " s of " << kRuns << " (target under " << kTargetSeconds
              << " s)\n"
              << "Save as:  median " << median(saves) << " s of " << kRuns << " (target under " << kTargetSeconds
              << " s)\n";

    tool.exitThroughMenu();
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    return median(snapshots) < kTargetSeconds && median(saves) < kTargetSeconds ? 0 : 2;
}
