// SNMPv3 through the kit, beside SNMPv2c through the kit and the peer's tools in the same run:
// the median round trip of a get of sysName over SNMPv3 authPriv (SHA-256, AES; keys localized
// once per user and engine, discovery done before the count) against the same get over SNMPv2c,
// the two taken in turn (target: at most 1.3 times); snmpget -v3 against snmpget -v2c of the
// same agent, for what a v3 get costs the peer's own tool; and a walk of the system group over
// SNMPv3 through the library against snmpwalk -v3 of the same user (the ratios are reported).
// Medians of several runs.
#include "bench/median.h"
#include "bench/notification_window.h"
#include "common/winsnmp.h"

#include "tests/client/kv_driver.h"

#include <QApplication>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

using kv::bench::median;

constexpr int kGets = 300;
constexpr int kWalkRuns = 7;
constexpr int kSnmpgetRuns = 15;
constexpr double kTargetRatio = 1.3;

const char *const kUserLines[] = {
    "createUser benchuser SHA-256 \"bench-auth-pass\" AES \"bench-priv-pass\"",
    "rwuser benchuser priv",
};

// One request through the library and its reply: the PDU received, or 0.
HSNMP_PDU exchange(HSNMP_SESSION session, HSNMP_ENTITY agent, HSNMP_CONTEXT context, HSNMP_PDU pdu)
{
    HSNMP_PDU reply = 0;
    if (!SnmpSendMsg(session, 0, agent, context, pdu) || !kv::bench::waitNotification() ||
        !SnmpRecvMsg(session, nullptr, nullptr, nullptr, &reply))
        return 0;
    return reply;
}

struct Addressing {
    HSNMP_ENTITY agent = 0;
    HSNMP_CONTEXT context = 0;
};

Addressing address(HSNMP_SESSION session, const char *agentName, const char *contextName)
{
    Addressing a;
    a.agent = SnmpStrToEntity(session, agentName);
    smiOCTETS octets{static_cast<smiUINT32>(std::strlen(contextName)),
                     reinterpret_cast<smiLPBYTE>(const_cast<char *>(contextName))};
    a.context = SnmpStrToContext(session, &octets);
    return a;
}

// Round trips of a get of sysName over SNMPv3 and over SNMPv2c in turn, one of each a round,
// so that both meet the machine as it is at that moment: in microseconds, after a round that
// is not counted.
struct GetTimes {
    std::vector<double> v3;
    std::vector<double> v2c;
};

std::optional<GetTimes> alternatingGets(HSNMP_SESSION session, const Addressing &v3, const Addressing &v2c, int count)
{
    smiOID name{};
    SnmpStrToOid("1.3.6.1.2.1.1.5.0", &name);
    const HSNMP_VBL list = SnmpCreateVbl(session, &name, nullptr);
    const HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_GET, 1, 0, 0, list);
    GetTimes times;
    bool ok = true;
    const auto timedGet = [&](const Addressing &a, std::vector<double> &into, bool counted) {
        const auto started = Clock::now();
        const HSNMP_PDU reply = exchange(session, a.agent, a.context, pdu);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - started).count();
        ok = ok && reply != 0;
        if (reply)
            SnmpFreePdu(reply);
        if (counted)
            into.push_back(us);
    };
    for (int i = 0; i <= count && ok; ++i) {
        timedGet(v3, times.v3, i > 0);
        timedGet(v2c, times.v2c, i > 0);
    }
    SnmpFreePdu(pdu);
    SnmpFreeVbl(list);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
    if (!ok)
        return std::nullopt;
    return times;
}

// The system group walked with get-next through the library: seconds, and the variables.
std::optional<std::pair<double, int>> libraryWalk(HSNMP_SESSION session, const Addressing &a)
{
    smiOID root{};
    SnmpStrToOid("1.3.6.1.2.1.1", &root);
    HSNMP_VBL list = SnmpCreateVbl(session, &root, nullptr);
    HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_GETNEXT, 1, 0, 0, list);
    SnmpFreeVbl(list);
    int variables = 0;
    bool ok = true;
    const auto started = Clock::now();
    while (true) {
        const HSNMP_PDU reply = exchange(session, a.agent, a.context, pdu);
        SnmpFreePdu(pdu);
        pdu = reply;
        if (!reply) {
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
            break;
        smiINT inside = 1;
        SnmpOidCompare(&name, &root, root.len, &inside);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        SnmpFreeDescriptor(value.syntax, &value.value);
        if (inside != 0 || value.syntax == SNMP_SYNTAX_ENDOFMIBVIEW)
            break;
        ++variables;
        const smiINT type = SNMP_PDU_GETNEXT;
        SnmpSetPduData(pdu, &type, nullptr, nullptr, nullptr, nullptr);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (pdu)
        SnmpFreePdu(pdu);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &root);
    if (!ok)
        return std::nullopt;
    return std::make_pair(seconds, variables);
}

// The bench user, as the peer's tools are told it.
const std::vector<std::string> kV3Options = {
    "-v3", "-l", "authPriv", "-u", "benchuser", "-a", "SHA-256", "-A", "bench-auth-pass", "-x", "AES", "-X", "bench-priv-pass",
};

// One snmpget of sysName, the whole process: seconds, or nullopt when it failed.
std::optional<double> snmpget(const std::vector<std::string> &options, const std::string &endpoint)
{
    std::vector<std::string> argv = {"snmpget"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-On", endpoint, "1.3.6.1.2.1.1.5.0"});
    const auto started = Clock::now();
    const CommandResult result = runCommand(argv, 30s);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (result.status != 0)
        return std::nullopt;
    return seconds;
}

std::optional<std::pair<double, int>> snmpwalkV3(const std::string &endpoint)
{
    const auto started = Clock::now();
    std::vector<std::string> argv = {"snmpwalk"};
    argv.insert(argv.end(), kV3Options.begin(), kV3Options.end());
    argv.insert(argv.end(), {"-On", endpoint, "1.3.6.1.2.1.1"});
    const CommandResult result = runCommand(argv, 60s);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (result.status != 0)
        return std::nullopt;
    int variables = 0;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(".1.3.6.1.2.1.1.", 0) == 0)
            ++variables;
    return std::make_pair(seconds, variables);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("MIBS", "", 1);
    TestDirs dirs;
    Agent agent(dirs, std::vector<std::string>(std::begin(kUserLines), std::end(kUserLines)));
    setenv("SNMP_PERSISTENT_DIR", (dirs.root() / "snmpwalk").c_str(), 1);
    std::ostringstream ini;
    ini << "[Entities]\n"
        << "v3-agent=127.0.0.1," << agent.port() << ",300,0,v3\n"
        << "v2-agent=127.0.0.1," << agent.port() << ",300,0,v2c\n"
        << "[Contexts]\npublic=\nbench=\n"
        << "[Users]\nbench=benchuser,SHA-256,bench-auth-pass,AES,bench-priv-pass\n"
        << "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" << freeUdpPort() << "\n";
    dirs.writeWinFile("KV_WSNMP.INI", ini.str());
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);

    QApplication application(argc, argv);
    const HWND window = kv::bench::createNotificationWindow();
    if (!SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) || !SnmpSetTranslateMode(SNMPAPI_TRANSLATED)) {
        std::cerr << "SnmpStartup failed: " << SnmpGetLastError(0) << "\n";
        return 1;
    }
    const HSNMP_SESSION session = SnmpOpen(window, kv::bench::kNotification);
    const Addressing v3 = address(session, "v3-agent", "bench");
    const Addressing v2 = address(session, "v2-agent", "public");

    const auto gets = alternatingGets(session, v3, v2, kGets);
    if (!gets) {
        std::cerr << "a get through the library failed\n";
        return 1;
    }
    const std::vector<double> &v3Times = gets->v3;
    const std::vector<double> &v2Times = gets->v2c;
    // The peer's own tools, whole processes: a v3 snmpget also turns both passphrases into keys
    // and discovers the engine before its get, which is why it costs more than the library's.
    std::vector<double> snmpgetV3Seconds, snmpgetV2cSeconds;
    for (int run = 0; run < kSnmpgetRuns; ++run) {
        const auto v3Run = snmpget(kV3Options, agent.endpoint());
        const auto v2cRun = snmpget({"-v2c", "-c", "public"}, agent.endpoint());
        if (!v3Run || !v2cRun) {
            std::cerr << (v3Run ? "snmpget -v2c" : "snmpget -v3") << " failed\n";
            return 1;
        }
        snmpgetV3Seconds.push_back(*v3Run);
        snmpgetV2cSeconds.push_back(*v2cRun);
    }
    std::vector<double> walkSeconds, snmpwalkSeconds;
    int walkVariables = 0, snmpwalkVariables = 0;
    for (int run = 0; run < kWalkRuns; ++run) {
        const auto mine = libraryWalk(session, v3);
        const auto theirs = snmpwalkV3(agent.endpoint());
        if (!mine || !theirs) {
            std::cerr << (mine ? "snmpwalk -v3" : "the SNMPv3 walk") << " failed\n";
            return 1;
        }
        walkSeconds.push_back(mine->first);
        snmpwalkSeconds.push_back(theirs->first);
        walkVariables = mine->second;
        snmpwalkVariables = theirs->second;
    }
    SnmpFreeContext(v3.context);
    SnmpFreeContext(v2.context);
    SnmpFreeEntity(v3.agent);
    SnmpFreeEntity(v2.agent);
    SnmpClose(session);
    SnmpCleanup();
    DestroyWindow(window);

    const double v3Us = median(v3Times);
    const double v2Us = median(v2Times);
    const double getRatio = v3Us / v2Us;
    const double snmpgetV3Ms = median(snmpgetV3Seconds) * 1000;
    const double snmpgetV2cMs = median(snmpgetV2cSeconds) * 1000;
    const double walkMs = median(walkSeconds) * 1000;
    const double snmpwalkMs = median(snmpwalkSeconds) * 1000;
    std::cout << "get sysName, SNMPv3 authPriv (SHA-256, AES): median " << v3Us << " us over " << v3Times.size()
              << " gets\n"
              << "get sysName, SNMPv2c:                       median " << v2Us << " us over " << v2Times.size()
              << " gets\n"
              << "get ratio v3/v2c: " << getRatio << " (target at most " << kTargetRatio << ")\n"
              << "snmpget of sysName, whole process: -v3 authPriv " << snmpgetV3Ms << " ms, -v2c " << snmpgetV2cMs
              << " ms (median of " << kSnmpgetRuns << " each), ratio " << snmpgetV3Ms / snmpgetV2cMs << "\n"
              << "walk of the system group over SNMPv3: library " << walkMs << " ms (" << walkVariables
              << " variables), snmpwalk -v3 " << snmpwalkMs << " ms (" << snmpwalkVariables << " variables)\n"
              << "walk ratio library/snmpwalk: " << walkMs / snmpwalkMs << "\n";

    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    return getRatio <= kTargetRatio ? 0 : 2;
}
