// Long polling without a leak: the poll tool's own frame and polling cycle (kv_poll's code, run
// in this process without its dialog) prepare one run, send 1,000 polls of sysUpTime and
// sysDescr through the library, the hub and the helper to snmpd, each reply received and shown
// before the next poll, and stop. Before the run and after Stop it reads KVWSNMPGETSTATUS and
// the process's resident memory: the used entries must be the same and the growth at most 1 MB.
// Beside it, the same 1,000 gets done by snmpget, one process a get, in the same run: the time
// per poll of each and their ratio.
//
// With --program the real kv_poll is driven through its automation channel instead, its dialog
// polling at the shortest period (1 second, so 1,000 polls take some 17 minutes), and its own
// resident memory is read before Start and after Stop.
//
// Usage: poll_leak_bench [--program] [polls]   (default 1000)
#include "common/tool_frame.h"
#include "platform/user/program.h"
#include "poll/poll_tool.h"

#include "tests/client/kv_driver.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kTargetGrowthKb = 1024;
constexpr UINT kWatchdogTimer = 7;
constexpr UINT kWatchdogMs = 5000;
const char *const kOids[] = {"1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.1.0"};

int gPolls = 1000;
bool gProgram = false;
const TestDirs *gDirs = nullptr;
std::string gEndpoint;
bool gWatchdogFired = false;

LRESULT watchdogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        gWatchdogFired = true;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

long residentKilobytes(const std::string &process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

KvWSnmpStatus tableStatus()
{
    KvWSnmpStatus status{};
    KVWSNMPGETSTATUS(&status);
    return status;
}

void printUsed(const char *when, const KvWSnmpStatus &s)
{
    std::cout << when << " used entries: tasks " << s.tasks.used << ", sessions " << s.sessions.used << ", PDUs "
              << s.pdus.used << ", lists " << s.vbls.used << ", entities " << s.entities.used << ", contexts "
              << s.contexts.used << ", outstanding requests " << s.sendRecv.used << ", trap registrations "
              << s.traps.used << "\n";
}

bool sameUsed(const KvWSnmpStatus &a, const KvWSnmpStatus &b)
{
    return a.tasks.used == b.tasks.used && a.sessions.used == b.sessions.used && a.pdus.used == b.pdus.used &&
           a.vbls.used == b.vbls.used && a.entities.used == b.entities.used && a.contexts.used == b.contexts.used &&
           a.sendRecv.used == b.sendRecv.used && a.traps.used == b.traps.used;
}

// Runs the message loop (the session's notifications reach the tool's MAINWNDPROC) until the
// tool has accepted one more reply, or the watchdog fires.
bool waitReply(HWND watchdog)
{
    const WORD before = gPoll.replies.value();
    gWatchdogFired = false;
    SetTimer(watchdog, kWatchdogTimer, kWatchdogMs, nullptr);
    MSG msg{};
    while (gPoll.replies.value() == before && !gWatchdogFired && GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(watchdog, kWatchdogTimer);
    return gPoll.replies.value() != before;
}

// One polling run of `polls` polls, as Start, the ticks and Stop drive it.
std::optional<double> pollRun(int polls, HWND watchdog)
{
    if (!PreparePollRequest())
        return std::nullopt;
    gPoll.polling = true;
    const auto started = Clock::now();
    for (int i = 0; i < polls; ++i)
        if (!SendPoll() || !waitReply(watchdog)) {
            StopPolling();
            return std::nullopt;
        }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    StopPolling();
    return seconds;
}

std::optional<double> snmpgetRun(int gets)
{
    const auto started = Clock::now();
    for (int i = 0; i < gets; ++i) {
        CommandResult result = runCommand({"snmpget", "-v1", "-c", "public", "-On", "-r", "0", "-t", "2", gEndpoint,
                                           kOids[0], kOids[1]});
        if (result.status != 0)
            return std::nullopt;
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
}

int benchMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCmd)
{
    if (!InitApplication(instance) || !InitInstance(instance, showCmd) || gFrame.session == 0) {
        std::cerr << "kv_poll's frame did not start WinSNMP\n";
        return 1;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = watchdogProc;
    wc.lpszClassName = "KV_POLL_BENCH";
    RegisterClass(&wc);
    const HWND watchdog = CreateWindow("KV_POLL_BENCH", "watchdog", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);

    // The dialog's choices at Start.
    std::strcpy(gPoll.agentText, "bench-agent");
    std::strcpy(gPoll.communityText, "public");
    std::strcpy(gPoll.rows.name[0], "sysUpTime");
    std::strcpy(gPoll.rows.name[1], "sysDescr");
    gPoll.rows.count = 2;

    // A short run first, so that what every first use allocates once (the hub's buffers, Qt's
    // caches) is not counted as growth.
    if (!pollRun(20, watchdog)) {
        std::cerr << "the warm-up run failed\n";
        return 1;
    }
    const KvWSnmpStatus before = tableStatus();
    const long rssBefore = residentKilobytes();
    const std::optional<double> mine = pollRun(gPolls, watchdog);
    if (!mine) {
        std::cerr << "the polling run failed after " << gPoll.polls.value() << " polls\n";
        return 1;
    }
    const KvWSnmpStatus after = tableStatus();
    const long rssAfter = residentKilobytes();
    const std::optional<double> theirs = snmpgetRun(gPolls);
    if (!theirs) {
        std::cerr << "snmpget failed\n";
        return 1;
    }

    std::cout << "last reply shown: sysUpTime " << gPoll.valueText[0] << ", sysDescr " << gPoll.valueText[1] << "\n";
    printUsed("before Start:", before);
    printUsed("after Stop:  ", after);
    const long growthKb = rssAfter - rssBefore;
    const double mineUs = *mine * 1e6 / gPolls, theirsUs = *theirs * 1e6 / gPolls;
    std::cout << "resident memory: " << rssBefore << " kB before Start, " << rssAfter << " kB after Stop, growth "
              << growthKb << " kB (target at most " << kTargetGrowthKb << " kB)\n"
              << "kv_poll: " << gPolls << " polls, " << mineUs << " us per poll\n"
              << "snmpget: " << gPolls << " gets, " << theirsUs << " us per get\n"
              << "ratio: " << mineUs / theirsUs << "\n";

    DestroyWindow(watchdog);
    DestroyWindow(gFrame.mainWindow); // the frame's shutdown closes the session and cleans up
    const bool held = sameUsed(before, after) && growthKb <= kTargetGrowthKb;
    std::cout << (held ? "no leak\n" : "LEAK\n");
    return held ? 0 : 2;
}

// The text of a control of the dialog.
std::string fieldText(Program &tool, int dialog, int id)
{
    auto control = tool.control(dialog, id);
    return control ? (*control)["text"].get<std::string>() : "";
}

// Clicks Start and waits until "Polls:" reaches the count; then Stop, and waits until every reply
// is in (a reply lost on the way would leave its request in the hub for 60 seconds).
bool programRun(Program &tool, int dialog, int polls)
{
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", IDC_START}});
    if (!waitUntil([&] { return std::stoi("0" + fieldText(tool, dialog, IDC_POLLS)) >= polls; },
                   std::chrono::seconds(polls * 2 + 30)))
        return false;
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", IDC_START}});
    const bool allIn = waitUntil([&] { return fieldText(tool, dialog, IDC_START) == "Start" &&
                                              fieldText(tool, dialog, IDC_REPLIES) == fieldText(tool, dialog, IDC_POLLS); },
                                 5s);
    // Every library copy tells the hub its table usage every 200 ms: wait for the tool's next word.
    std::this_thread::sleep_for(1s);
    return allIn;
}

int programBenchMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (!SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr)) {
        std::cerr << "SnmpStartup failed: " << SnmpGetLastError(0) << "\n";
        return 1;
    }
    Program tool("kv_poll", *gDirs);
    auto main = tool.waitWindow([](const json &w) { return w["class"] == "KV_POLL" && w["kind"] == "window"; });
    if (!main)
        return 1;
    tool.act({{"op", "menucommand"}, {"hwnd", (*main)["hwnd"]}, {"id", IDM_ADDRESS}});
    auto found = tool.waitWindowTitled("Object Selection");
    if (!found)
        return 1;
    const int dialog = (*found)["hwnd"];
    const std::pair<int, const char *> choices[] = {
        {IDC_AGENT, "bench-agent"}, {IDC_COMMUNITY, "public"}, {kRowCombo[0], "sysUpTime"}, {kRowCombo[1], "sysDescr"}};
    for (const auto &[combo, entry] : choices) {
        const json items = (*tool.control(dialog, combo))["items"];
        const auto it = std::find(items.begin(), items.end(), entry);
        tool.act({{"op", "select"}, {"hwnd", dialog}, {"id", combo}, {"index", it - items.begin()}});
    }
    tool.act({{"op", "type"}, {"hwnd", dialog}, {"id", IDC_FREQUENCY}, {"text", "1"}});

    const std::string pid = std::to_string(tool.pid());
    if (!programRun(tool, dialog, 10)) { // warm-up
        std::cerr << "the warm-up run failed\n";
        return 1;
    }
    const KvWSnmpStatus before = tableStatus();
    const long rssBefore = residentKilobytes(pid);
    const auto started = Clock::now();
    if (!programRun(tool, dialog, gPolls)) {
        std::cerr << "the polling run failed after " << fieldText(tool, dialog, IDC_POLLS) << " polls\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const KvWSnmpStatus after = tableStatus();
    const long rssAfter = residentKilobytes(pid);
    std::cout << "kv_poll: " << fieldText(tool, dialog, IDC_POLLS) << " polls in " << seconds << " s, last uptime "
              << fieldText(tool, dialog, kRowValue[0]) << "\n";
    printUsed("before Start:", before);
    printUsed("after Stop:  ", after);
    const long growthKb = rssAfter - rssBefore;
    std::cout << "kv_poll's resident memory: " << rssBefore << " kB before Start, " << rssAfter
              << " kB after Stop, growth " << growthKb << " kB (target at most " << kTargetGrowthKb << " kB)\n";
    tool.act({{"op", "click"}, {"hwnd", dialog}, {"id", IDCANCEL}});
    SnmpCleanup();
    const bool held = sameUsed(before, after) && growthKb <= kTargetGrowthKb;
    std::cout << (held ? "no leak\n" : "LEAK\n");
    return held ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    int arg = 1;
    if (arg < argc && std::string(argv[arg]) == "--program") {
        gProgram = true;
        ++arg;
    }
    if (arg < argc)
        gPolls = std::atoi(argv[arg]);
    if (gPolls <= 0) {
        std::cerr << "usage: poll_leak_bench [--program] [polls]\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("MIBS", "", 1); // snmpget loads no MIB files, as the library needs none
    TestDirs dirs;
    gDirs = &dirs;
    Agent agent(dirs);
    gEndpoint = agent.endpoint();
    dirs.writeWinFile("KV_WSNMP.INI",
                      "[Entities]\nbench-agent=127.0.0.1," + std::to_string(agent.port()) +
                          ",500,0,v1\n[Contexts]\npublic=\n[MIB Variables]\nsysUpTime=" + kOids[0] +
                          "\nsysDescr=" + kOids[1] + "\n[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                          std::to_string(freeUdpPort()) + "\n");
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);
    UseToolFrame(kPollFrame);
    const int code = KvProgramMain(1, argv, kPollToolName, kPollResources, gProgram ? programBenchMain : benchMain);

    // The helper would leave after its grace period; the benchmark's directories go now.
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    return code;
}
