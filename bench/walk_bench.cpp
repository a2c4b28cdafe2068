// A walk of the agent's 1.3.6.1.2.1 subtree, one get-next outstanding at a time, through the
// library, the hub and the helper, beside snmpwalk over the same subtree of the same agent in
// the same run: the time per request of each and their ratio (target: at most 1.2 times
// snmpwalk's). Each side walks kRuns times; the best run counts. Beside the times, the CPU
// time per request over all runs of the library's process, of the helper and of snmpwalk,
// which the machine's load sways far less.
#include "bench/notification_window.h"
#include "common/winsnmp.h"

#include "tests/client/kv_driver.h"

#include <QApplication>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr double kTargetRatio = 1.2;

struct Walk {
    int requests = 0;
    double seconds = 0;
    double cpuSeconds = 0; // of the walking process
};

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The walk as the walk tool does it: the reply PDU, holding the received binding, is sent
// again as the next get-next.
std::optional<Walk> libraryWalk(HSNMP_SESSION session, const std::string &endpoint)
{
    const HSNMP_ENTITY agent = SnmpStrToEntity(session, endpoint.c_str());
    char text[] = "public";
    smiOCTETS octets{6, reinterpret_cast<smiLPBYTE>(text)};
    const HSNMP_CONTEXT context = SnmpStrToContext(session, &octets);
    smiOID root{};
    SnmpStrToOid("1.3.6.1.2.1", &root);
    HSNMP_VBL list = SnmpCreateVbl(session, &root, nullptr);
    HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_GETNEXT, 1, 0, 0, list);
    SnmpFreeVbl(list);

    Walk walk;
    const auto started = Clock::now();
    const double cpuBefore = ownCpuSeconds();
    smiINT32 requestId = 1;
    bool ok = true;
    while (true) {
        if (!SnmpSendMsg(session, 0, agent, context, pdu) || !kv::bench::waitNotification()) {
            ok = false;
            break;
        }
        ++walk.requests;
        SnmpFreePdu(pdu);
        if (!SnmpRecvMsg(session, nullptr, nullptr, nullptr, &pdu)) {
            ok = false;
            break;
        }
        smiINT errorStatus = 0;
        SnmpGetPduData(pdu, nullptr, nullptr, &errorStatus, nullptr, &list);
        smiOID name{};
        smiVALUE value{};
        const bool read = errorStatus == 0 && SnmpGetVb(list, 1, &name, &value);
        SnmpFreeVbl(list);
        if (!read)
            break; // noSuchName: the end of the agent's MIB
        smiINT inside = 1;
        SnmpOidCompare(&name, &root, root.len, &inside);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        SnmpFreeDescriptor(value.syntax, &value.value);
        if (inside != 0)
            break;
        const smiINT type = SNMP_PDU_GETNEXT;
        ++requestId;
        SnmpSetPduData(pdu, &type, &requestId, nullptr, nullptr, nullptr);
    }
    walk.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    walk.cpuSeconds = ownCpuSeconds() - cpuBefore;
    SnmpFreePdu(pdu);
    SnmpFreeContext(context);
    SnmpFreeEntity(agent);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &root);
    if (!ok)
        return std::nullopt;
    return walk;
}

std::optional<Walk> snmpwalk(const std::string &endpoint)
{
    const auto started = Clock::now();
    const double cpuBefore = childrenCpuSeconds();
    const CommandResult result = runCommand({"snmpwalk", "-v1", "-c", "public", "-On", endpoint, "1.3.6.1.2.1"}, 120s);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = childrenCpuSeconds() - cpuBefore;
    if (result.status != 0)
        return std::nullopt;
    Walk walk;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(".1.3.6.1.2.1", 0) == 0)
            ++walk.requests;
    ++walk.requests; // the get-next that leaves the subtree
    walk.seconds = seconds;
    walk.cpuSeconds = cpu;
    return walk;
}

double perRequestMicroseconds(const Walk &walk) { return walk.seconds * 1e6 / walk.requests; }

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("MIBS", "", 1); // snmpwalk loads no MIB files, as the library needs none
    TestDirs dirs;
    Agent agent(dirs);
    dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n");
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);

    QApplication application(argc, argv);
    const HWND window = kv::bench::createNotificationWindow();
    if (!SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) || !SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1)) {
        std::cerr << "SnmpStartup failed: " << SnmpGetLastError(0) << "\n";
        return 1;
    }
    const HSNMP_SESSION session = SnmpOpen(window, kv::bench::kNotification);

    std::optional<Walk> bestLibrary, bestSnmpwalk;
    Walk allLibrary, allSnmpwalk;
    double helperCpu = 0;
    for (int run = 0; run < kRuns; ++run) {
        const int helper = servingHelper(dirs);
        const double helperBefore = cpuSeconds(helper);
        const auto mine = libraryWalk(session, agent.endpoint());
        helperCpu += cpuSeconds(helper) - helperBefore;
        const auto theirs = snmpwalk(agent.endpoint());
        if (!mine || !theirs) {
            std::cerr << (mine ? "snmpwalk" : "the library walk") << " failed\n";
            return 1;
        }
        allLibrary.requests += mine->requests;
        allLibrary.cpuSeconds += mine->cpuSeconds;
        allSnmpwalk.requests += theirs->requests;
        allSnmpwalk.cpuSeconds += theirs->cpuSeconds;
        if (!bestLibrary || perRequestMicroseconds(*mine) < perRequestMicroseconds(*bestLibrary))
            bestLibrary = mine;
        if (!bestSnmpwalk || perRequestMicroseconds(*theirs) < perRequestMicroseconds(*bestSnmpwalk))
            bestSnmpwalk = theirs;
    }
    SnmpClose(session);
    SnmpCleanup();
    DestroyWindow(window);

    const double mineUs = perRequestMicroseconds(*bestLibrary);
    const double theirsUs = perRequestMicroseconds(*bestSnmpwalk);
    const double ratio = mineUs / theirsUs;
    std::cout << "library walk: " << bestLibrary->requests << " requests, " << mineUs << " us per request\n"
              << "snmpwalk:     " << bestSnmpwalk->requests << " requests, " << theirsUs << " us per request\n"
              << "ratio: " << ratio << " (target at most " << kTargetRatio << ")\n";
    const auto cpuUs = [](double seconds, int requests) { return seconds * 1e6 / requests; };
    const double libraryCpu = cpuUs(allLibrary.cpuSeconds, allLibrary.requests);
    const double helperCpuUs = cpuUs(helperCpu, allLibrary.requests);
    const double snmpwalkCpu = cpuUs(allSnmpwalk.cpuSeconds, allSnmpwalk.requests);
    std::cout << "CPU per request: library " << libraryCpu << " us, helper " << helperCpuUs << " us, together "
              << libraryCpu + helperCpuUs << " us; snmpwalk " << snmpwalkCpu << " us; ratio "
              << (libraryCpu + helperCpuUs) / snmpwalkCpu << "\n";

    // The helper would leave after its grace period; the benchmark's directories go now.
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    return ratio <= kTargetRatio ? 0 : 2;
}
