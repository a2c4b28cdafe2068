// What watching the poll graph costs: kv_poll polling snmpd every second for 15 minutes
// (gauge ifSpeed, counter ifInOctets, sysUpTime and sysDescr) under Xvfb, its main window
// 960 x 640, beside the same poll without the graph: a second kv_poll on an X server of its
// own, polling the same rows of the same agent, its main window shrunk to its menu bar so
// that the graph has no room to draw (its points are still taken, as the first one's are).
// Each has its dialog open below the main window, and icewm managing its screen when icewm is
// installed (as on an operator's desktop), or Xvfb alone. Bursts of datagrams of random sizes to a
// closed loopback port make the loopback interface's ifInOctets rate jump from poll to poll,
// the line that costs most to draw. Every minute the CPU time of both programs and of both X servers is read
// from /proc; once twelve minutes have passed, every minute's CPU of the program with the
// graph must stay at most 1% of a core.
//
// Usage: poll_graph_bench [minutes]   (default 15; the target is judged from minute 12 on)
#include "bench/median.h"
#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"
#include "tests/client/virtual_display.h"
#include "tests/client/window_manager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <random>
#include <thread>

using namespace kvtest;
using namespace kvtest::object_selection;
using Clock = std::chrono::steady_clock;

namespace {

using kv::bench::median;

constexpr double kTargetPercent = 1.0;
constexpr int kJudgedFromMinute = 12;
constexpr int kFrequency = 1016;
constexpr int kReplies = 1020;
const char *const kRows[] = {"ifSpeed", "ifInOctets", "sysUpTime", "sysDescr"};

std::string database(int agentPort)
{
    return "[Entities]\nlab-agent=127.0.0.1," + std::to_string(agentPort) +
           ",500,0,v1\n[Contexts]\npublic=\n[MIB Variables]\n"
           "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\nsysUpTime=1.3.6.1.2.1.1.3.0,tt,ro\n"
           "ifInOctets=1.3.6.1.2.1.2.2.1.10.1,c32,ro\nifSpeed=1.3.6.1.2.1.2.2.1.5.1,int,ro\n"
           "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n";
}

// Bursts to a closed UDP port of 127.0.0.1, ten a second, each of 0 to 200 datagrams of
// 1,400 bytes: up to some 2.8 MB a second through the loopback interface, different in every
// second (the same sequence in every run).
class LoopbackTraffic {
public:
    LoopbackTraffic() : thread_([this] { run(); }) {}
    ~LoopbackTraffic()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void run()
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            return;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(freeUdpPort()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string datagram(1400, 'x');
        std::mt19937 random(27);
        std::uniform_int_distribution<int> burst(0, 200);
        for (auto next = Clock::now(); !stop_; next += 100ms) {
            for (int n = burst(random); n > 0; --n)
                sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
            std::this_thread::sleep_until(next + 100ms);
        }
        close(fd);
    }

    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

bool underAWindowManager()
{
    return !findExecutable("icewm").empty() && !findExecutable("xprop").empty();
}

// One kv_poll on an X server of its own, polling every second.
struct Poller {
    TestDirs dirs;
    VirtualDisplay display;
    int windowManager = -1;
    std::unique_ptr<Program> tool;
    int dialog = 0;

    Poller(int agentPort, int mainWidth, int mainHeight)
    {
        display = startVirtualDisplay(dirs, {{"PATH", "/usr/bin:/bin"}});
        if (display.name.empty())
            throw std::runtime_error("Xvfb named no display");
        if (underAWindowManager() && (windowManager = startWindowManager(dirs, display.name, "ShowTaskBar=0\n")) < 0)
            throw std::runtime_error("icewm did not manage the screen");
        dirs.writeWinFile("KV_WSNMP.INI", database(agentPort));
        tool = std::make_unique<Program>(
            "kv_poll", dirs,
            std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"}, {"QT_XCB_GL_INTEGRATION", "none"},
                                               {"DISPLAY", display.name}});
        const int main = tool->mainWindow("KV_POLL");
        tool->act({{"op", "move"}, {"hwnd", main}, {"x", 0}, {"y", 0}, {"w", mainWidth}, {"h", mainHeight}});
        dialog = tool->openDialog(main, kMenuAddress, "Object Selection");
        tool->act({{"op", "move"}, {"hwnd", dialog}, {"x", 0}, {"y", 660}, {"w", 540}, {"h", 360}});
        tool->choose(dialog, kAgentCombo, "lab-agent");
        tool->choose(dialog, kCommunityCombo, "public");
        for (std::size_t i = 0; i < std::size(kRows); ++i)
            tool->choose(dialog, kRowCombo[i], kRows[i]);
        tool->type(dialog, kFrequency, "1");
    }
    void start() { tool->click(dialog, 1); }
    int replies() { return std::stoi(tool->text(dialog, kReplies)); }
    ~Poller()
    {
        tool.reset();
        if (windowManager > 0)
            stopProcess(windowManager);
        if (display.pid > 0)
            stopProcess(display.pid);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 15;
    if (minutes < 1) {
        std::cerr << "usage: poll_graph_bench [minutes]\n";
        return 2;
    }
    try {
        TestDirs agentDirs;
        Agent agent(agentDirs);
        Poller graph(agent.port(), 960, 640);
        Poller without(agent.port(), 200, 1); // the frame and menu bar only: no room for the graph
        const LoopbackTraffic traffic;
        graph.start();
        without.start();
        if (!graph.tool->waitControl(graph.dialog, kReplies, [](const json &c) { return c["text"] != "0" && c["text"] != ""; }, 15s) ||
            !without.tool->waitControl(without.dialog, kReplies, [](const json &c) { return c["text"] != "0" && c["text"] != ""; }, 15s))
            throw std::runtime_error("no reply came back from snmpd");

        struct Sample {
            double graph, without, graphServer, withoutServer;
        };
        auto sample = [&] {
            return Sample{cpuSeconds(graph.tool->pid()), cpuSeconds(without.tool->pid()), cpuSeconds(graph.display.pid),
                          cpuSeconds(without.display.pid)};
        };
        std::printf("kv_poll polling snmpd every second (ifSpeed, ifInOctets, sysUpTime, sysDescr) under %s, "
                    "%% of a core a minute\n",
                    underAWindowManager() ? "Xvfb with icewm" : "Xvfb alone");
        std::printf("%6s %12s %14s %12s %14s\n", "minute", "with graph", "without graph", "its Xvfb", "its Xvfb");
        std::vector<double> judgedGraph, judgedWithout;
        double worst = 0, worstAtAnyAge = 0;
        Sample before = sample();
        Clock::time_point at = Clock::now();
        for (int minute = 1; minute <= minutes; ++minute) {
            std::this_thread::sleep_until(at + std::chrono::minutes(1));
            const Sample now = sample();
            const double seconds = std::chrono::duration<double>(Clock::now() - at).count();
            at = Clock::now();
            auto percent = [&](double used) { return 100.0 * used / seconds; };
            const Sample p{percent(now.graph - before.graph), percent(now.without - before.without),
                           percent(now.graphServer - before.graphServer),
                           percent(now.withoutServer - before.withoutServer)};
            before = now;
            std::printf("%6d %11.2f%% %13.2f%% %11.2f%% %13.2f%%\n", minute, p.graph, p.without, p.graphServer,
                        p.withoutServer);
            std::fflush(stdout);
            worstAtAnyAge = std::max(worstAtAnyAge, p.graph);
            if (minute > kJudgedFromMinute) {
                judgedGraph.push_back(p.graph);
                judgedWithout.push_back(p.without);
                worst = std::max(worst, p.graph);
            }
        }
        std::printf("replies: with graph %d, without %d; worst minute with the graph at any age %.2f%%\n",
                    graph.replies(), without.replies(), worstAtAnyAge);
        if (judgedGraph.empty()) {
            std::printf("(run past minute %d to judge the target)\n", kJudgedFromMinute);
            return 0;
        }
        const double withGraph = median(judgedGraph), withoutGraph = median(judgedWithout);
        std::printf("after minute %d: with graph median %.2f%% (worst minute %.2f%%), without %.2f%%, ratio %.2f\n",
                    kJudgedFromMinute, withGraph, worst, withoutGraph, withoutGraph > 0 ? withGraph / withoutGraph : 0.0);
        const bool met = worst <= kTargetPercent;
        std::printf("target: at most %.1f%% of a core in every minute: %s\n", kTargetPercent, met ? "met" : "NOT MET");
        return met ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "poll_graph_bench: " << e.what() << "\n";
        return 2;
    }
}
