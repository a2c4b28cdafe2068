// Start-up of the kit's programs, over repeated runs (medians reported; the first run of a kit
// program also starts the transport helper and is reported apart):
// - kv_get offscreen: time from starting it to its main window being shown, and its peak
//   memory (VmHWM) with its Object Selection dialog open. Targets: 300 ms, 60 MB.
// - kv_poll under Xvfb beside a bare Qt Widgets program showing one dialog (built beside this
//   benchmark, qt_dialog_baseline): time from starting each to its window being mapped on the
//   X server (seen by the benchmark's own X connection, the same way for both), and the peak
//   memory of each with its dialog shown. Target: kv_poll within 1.2 times the baseline in both.
#include "bench/median.h"
#include "tests/client/kv_driver.h"
#include "tests/client/virtual_display.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string>
#include <vector>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

using kv::bench::median;

constexpr int kRuns = 15;
constexpr double kGetTargetMs = 300;
constexpr double kGetTargetMb = 60;
constexpr double kBaselineRatio = 1.2;

bool mainWindowShown(Program &tool, const std::string &className)
{
    for (const json &w : tool.windows())
        if (w["class"] == className && w["kind"] == "window" && w["visible"] == true)
            return true;
    return false;
}

long peakKilobytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double elapsedMs(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string databaseFor()
{
    return "[Entities]\nagent=127.0.0.1,161\n[Contexts]\npublic=\n"
           "[MIB Variables]\nsysDescr=1.3.6.1.2.1.1.1.0\n"
           "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
           std::to_string(freeUdpPort()) + "\n";
}

int mainWindowOf(Program &tool, const std::string &className)
{
    for (const json &w : tool.windows())
        if (w["class"] == className)
            return w["hwnd"];
    return 0;
}

bool openObjectSelection(Program &tool, const std::string &className)
{
    tool.act({{"op", "menucommand"}, {"hwnd", mainWindowOf(tool, className)}, {"id", 112}});
    return tool.waitWindowTitled("Object Selection").has_value();
}

// kv_get offscreen, as the automation channel sees its main window.
bool measureGet()
{
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", databaseFor());
    std::vector<double> startMs;
    long peakKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        const Clock::time_point started = Clock::now();
        Program tool("kv_get", dirs);
        while (!mainWindowShown(tool, "KV_GET")) {
            if (Clock::now() - started > 10s) {
                std::cerr << "kv_get showed no main window\n";
                return false;
            }
        }
        startMs.push_back(elapsedMs(started));
        if (run == kRuns - 1) {
            if (!openObjectSelection(tool, "KV_GET")) {
                std::cerr << "the dialog did not open\n";
                return false;
            }
            peakKb = peakKilobytes(tool.pid());
        }
    }
    const double first = startMs.front();
    const std::vector<double> warm(startMs.begin() + 1, startMs.end());
    const double warmMedian = median(warm);
    const double peakMb = peakKb / 1024.0;
    std::cout << "kv_get start to main window shown: median " << warmMedian << " ms over " << warm.size()
              << " runs; first run, helper starting: " << first << " ms; target " << kGetTargetMs << " ms\n";
    std::cout << "kv_get peak memory with the dialog open (VmHWM): " << peakMb << " MB; target " << kGetTargetMb
              << " MB\n";
    return warmMedian <= kGetTargetMs && peakMb > 0 && peakMb <= kGetTargetMb;
}

// An X server of its own for the second comparison, ended when it goes out of scope, watched
// through a connection of the benchmark's own: a window counts as shown when the server maps
// it, seen the moment the server reports it, the same way for both programs. (Asking the server
// with a tool from outside takes tens of milliseconds a question, as long as what is measured.)
class XServer {
public:
    explicit XServer(const TestDirs &dirs)
    {
        const VirtualDisplay display = startVirtualDisplay(dirs, {{"PATH", "/usr/bin:/bin"}});
        pid_ = display.pid;
        display_ = display.name;
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection_);
    }
    ~XServer()
    {
        if (connection_)
            xcb_disconnect(connection_);
        stopProcess(pid_);
    }
    const std::string &display() const { return display_; }
    bool connected() const { return connection_ && !xcb_connection_has_error(connection_) && root_ != 0; }

    // Forgets the windows mapped so far, before a program starts.
    void forgetMapped()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // Waits until a top-level window with the title is mapped; its time from `since`, or a
    // negative value when none was within 10 s. Qt also makes windows named after the program
    // that it never maps: only a mapped one counts.
    double timeToMap(const std::string &title, Clock::time_point since)
    {
        const int fd = xcb_get_file_descriptor(connection_);
        while (Clock::now() - since < 10s) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection_);
            if (!event) {
                pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
                ::poll(&ready, 1, 100);
                if (xcb_connection_has_error(connection_))
                    return -1;
                continue;
            }
            const Clock::time_point seen = Clock::now();
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
            std::free(event);
            if (mapped && titleOf(window) == title)
                return std::chrono::duration<double, std::milli>(seen - since).count();
        }
        return -1;
    }

private:
    std::string titleOf(xcb_window_t window)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection_, cookie, nullptr);
        if (!reply)
            return {};
        const std::string title(static_cast<const char *>(xcb_get_property_value(reply)),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return title;
    }

    int pid_ = -1;
    std::string display_;
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
};

struct Figures {
    std::vector<double> startMs;
    std::vector<double> peakMb;
};

// kv_poll's start-up to its main window, and its memory once its Object Selection dialog shows.
bool runPoll(const TestDirs &dirs, XServer &x, Figures &figures)
{
    x.forgetMapped();
    const Clock::time_point started = Clock::now();
    // Watched from a thread of its own: the driver waits for the program's automation channel
    // to answer, which it does only from its message loop, after the window is mapped.
    std::future<double> mapped = std::async(std::launch::async, [&] { return x.timeToMap("KV_POLL", started); });
    Program tool("kv_poll", dirs, {{"QT_QPA_PLATFORM", "xcb"}, {"QT_XCB_GL_INTEGRATION", "none"}, {"DISPLAY", x.display()}});
    const double ms = mapped.get();
    if (ms < 0 || !openObjectSelection(tool, "KV_POLL") || x.timeToMap("Object Selection", Clock::now()) < 0) {
        std::cerr << "kv_poll did not show its window and dialog\n";
        return false;
    }
    figures.startMs.push_back(ms);
    figures.peakMb.push_back(peakKilobytes(tool.pid()) / 1024.0);
    return true;
}

bool runBaseline(const TestDirs &dirs, XServer &x, Figures &figures)
{
    std::map<std::string, std::string> env = baseEnvironment(dirs);
    env.erase("KV_AUTOMATION");
    env["QT_QPA_PLATFORM"] = "xcb";
    env["QT_XCB_GL_INTEGRATION"] = "none";
    env["DISPLAY"] = x.display();
    x.forgetMapped();
    const Clock::time_point started = Clock::now();
    const int pid = startProcess({programPath("qt_dialog_baseline")}, env, dirs.work());
    const double ms = x.timeToMap("Baseline Dialog", started);
    if (ms >= 0) {
        figures.startMs.push_back(ms);
        figures.peakMb.push_back(peakKilobytes(pid) / 1024.0);
    }
    stopProcess(pid);
    if (ms < 0)
        std::cerr << "the baseline showed no dialog\n";
    return ms >= 0;
}

bool measurePollBesideBaseline()
{
    if (findExecutable("Xvfb").empty()) {
        std::cerr << "Xvfb is not installed: kv_poll is not measured\n";
        return false;
    }
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", databaseFor());
    XServer x(dirs);
    if (!x.connected()) {
        std::cerr << "the benchmark could not watch its X server\n";
        return false;
    }
    Figures poll, baseline;
    // The first kv_poll starts the helper; it is measured apart. Then the two take turns.
    Figures first;
    if (!runPoll(dirs, x, first))
        return false;
    for (int run = 0; run < kRuns; ++run)
        if (!runPoll(dirs, x, poll) || !runBaseline(dirs, x, baseline))
            return false;

    const double pollMs = median(poll.startMs), baseMs = median(baseline.startMs);
    const double pollMb = median(poll.peakMb), baseMb = median(baseline.peakMb);
    std::cout << "kv_poll start to main window mapped (Xvfb): median " << pollMs << " ms; first run, helper starting: "
              << first.startMs.front() << " ms\n";
    std::cout << "bare Qt Widgets dialog start to window mapped (Xvfb): median " << baseMs << " ms\n";
    std::cout << "start-up ratio kv_poll / baseline: " << pollMs / baseMs << "; target " << kBaselineRatio << "\n";
    std::cout << "kv_poll peak memory with its dialog shown (VmHWM): median " << pollMb << " MB\n";
    std::cout << "bare Qt Widgets dialog peak memory (VmHWM): median " << baseMb << " MB\n";
    std::cout << "memory ratio kv_poll / baseline: " << pollMb / baseMb << "; target " << kBaselineRatio << "\n";
    return pollMs <= kBaselineRatio * baseMs && pollMb <= kBaselineRatio * baseMb;
}

} // namespace

int main()
{
    const bool get = measureGet();
    const bool poll = measurePollBesideBaseline();
    const bool met = get && poll;
    std::cout << (met ? "targets met\n" : "TARGETS MISSED\n");
    return met ? 0 : 1;
}
