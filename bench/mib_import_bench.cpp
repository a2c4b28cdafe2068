// The import of a MIB module: kv_wsnmp --import-mib (the loader child reading the module with
// libsmi, then the local database and the names file written) beside smilint reading the same
// module with the same libsmi, over repeated runs; medians reported, and their ratio.
//   mib_import_bench [runs] [module file]
#include "bench/median.h"
#include "tests/client/kv_driver.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

double secondsOf(const std::vector<std::string> &command)
{
    const auto start = Clock::now();
    const CommandResult result = runCommand(command, 60s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.status != 0)
        std::cerr << command[0] << " ended with " << result.status << "\n";
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string module = argc > 2 ? argv[2] : "/usr/share/snmp/mibs/UCD-SNMP-MIB.txt";
    const std::string kitMibs = (std::filesystem::path(KV_BIN_DIR).parent_path() / "share/kv-winsnmp/mibs").string();
    if (findExecutable("smilint").empty()) {
        std::cerr << "smilint not found: install Debian's smitools\n";
        return 1;
    }
    std::vector<double> kit, peer;
    for (int i = 0; i < runs; ++i) {
        TestDirs dirs; // a fresh database each run: every scalar is added again
        kit.push_back(secondsOf({"/usr/bin/env", "KV_WINDIR=" + dirs.windir().string(), programPath("kv_wsnmp"),
                                 "--import-mib", module}));
        peer.push_back(secondsOf({"/usr/bin/env", "SMIPATH=/usr/share/snmp/mibs:" + kitMibs, "smilint", "-l", "3", module}));
    }
    const double kitMedian = kv::bench::median(kit) * 1000;
    const double peerMedian = kv::bench::median(peer) * 1000;
    std::cout << "import of " << module << ", median of " << runs << " runs:\n"
              << "  kv_wsnmp --import-mib  " << kitMedian << " ms\n"
              << "  smilint -l 3           " << peerMedian << " ms\n"
              << "  ratio                  " << kitMedian / peerMedian << "\n";
    return 0;
}
