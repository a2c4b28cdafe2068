// Start-up of kv_get: time from starting the program to its main window being shown, over
// repeated runs (median reported; the first run also starts the transport helper), and the
// peak memory (VmHWM) of the running tool with its Object Selection dialog open.
// Targets: at most 300 ms to the main window, at most 60 MB peak.
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

// Must be at least 2: the first run is reported apart, so 15 runs leave 14 for the median, and a
// single run would leave none.
constexpr int kRuns = 15;
constexpr double kTargetMs = 300;
constexpr double kTargetMb = 60;

bool mainWindowShown(Program &tool)
{
    for (const json &w : tool.windows())
        if (w["class"] == "KV_GET" && w["kind"] == "window" && w["visible"] == true)
            return true;
    return false;
}

// Returns the kernel's peak resident size in kB, or -1 when the status file cannot be read or has
// no such line. std::stol skips the padding before the number and stops at the unit after it.
long peakKilobytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main()
{
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI",
                      "[Entities]\nagent=127.0.0.1,161\n[Contexts]\npublic=\n"
                      "[MIB Variables]\nsysDescr=1.3.6.1.2.1.1.1.0\n"
                      "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                          std::to_string(freeUdpPort()) + "\n");

    std::vector<double> startMs;
    long peakKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Taken before the Program is constructed, so that launching the process counts too.
        Clock::time_point started = Clock::now();
        Program tool("kv_get", dirs);
        // Each pass asks the tool for its windows afresh, with no pause added here that would
        // inflate the measured time.
        while (!mainWindowShown(tool)) {
            if (Clock::now() - started > 10s) {
                std::cerr << "kv_get showed no main window\n";
                return 1;
            }
        }
        startMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());

        // Only the last run opens the dialog, after its start time is recorded, so this work
        // enters no timing.
        if (run == kRuns - 1) {
            int mainWindow = 0;
            for (const json &w : tool.windows())
                if (w["class"] == "KV_GET")
                    mainWindow = w["hwnd"];
            tool.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", 112}});
            if (!tool.waitWindowTitled("Object Selection")) {
                std::cerr << "the dialog did not open\n";
                return 1;
            }
            // Read while the tool still runs, since its /proc entry goes away with the process.
            peakKb = peakKilobytes(tool.pid());
        }
    }

    double first = startMs.front();
    std::vector<double> warm(startMs.begin() + 1, startMs.end());
    std::sort(warm.begin(), warm.end());
    // With 14 sorted values this is index 7, the upper of the two middle ones, not their average.
    double median = warm[warm.size() / 2];
    double peakMb = peakKb / 1024.0;
    std::cout << "kv_get start to main window shown: median " << median << " ms over " << warm.size()
              << " runs (min " << warm.front() << ", max " << warm.back() << "); first run, helper starting: "
              << first << " ms; target " << kTargetMs << " ms\n";
    std::cout << "kv_get peak memory with the dialog open (VmHWM): " << peakMb << " MB; target " << kTargetMb
              << " MB\n";
    // A failed memory reading of -1 kB becomes about -0.001 MB, which would pass the upper limit
    // alone; the check above zero rejects it.
    bool met = median <= kTargetMs && peakMb > 0 && peakMb <= kTargetMb;
    std::cout << (met ? "targets met\n" : "TARGETS MISSED\n");
    return met ? 0 : 1;
}
