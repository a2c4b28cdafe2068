// A flood of unauthenticated SNMPv3 datagrams at the trap port: 100,000 messages that name a
// user the receiver knows (sent in the clear in every message), each with a fresh random
// engine ID and a digest that cannot verify; half are traps (the programs check them), half ask
// for an answer as an inform does (the helper's engine answers them with a discovery Report,
// within its answer limits). The same flood goes to snmptrapd with the same user in the same
// run. Prints the resident memory of kv_traps, of kv_wsock and of snmptrapd before the flood
// and once it has drained, and the growth of each. Target: kv_traps and kv_wsock each grow
// less than 5 MB.
//
// Each run is made three times; the medians close the figures.
//
// Usage: snmpv3_flood_bench [count [rate]]    (default: 100000 20000)
#include "platform/winsnmp/v3_message.h"

#include "bench/median.h"
#include "tests/client/kv_driver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <random>
#include <thread>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 3;
constexpr const char *kUser = "opsha";

long residentKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// An authNoPriv message of the user from a made-up engine, its digest zeros.
std::vector<std::uint8_t> forged(std::mt19937_64 &random, std::uint32_t index)
{
    namespace v3 = kv::snmp::v3;
    v3::Message message;
    message.msgId = static_cast<std::int32_t>(index & 0x7FFFFFFF);
    message.flags = v3::kFlagAuth | (index % 2 ? v3::kFlagReportable : 0);
    message.security.engineId = {0x80, 0x00, 0x1F, 0x88, 0x05};
    for (int i = 0; i < 8; ++i)
        message.security.engineId.push_back(static_cast<std::uint8_t>(random()));
    message.security.boots = 1;
    message.security.time = static_cast<std::int32_t>(index);
    message.security.userName.assign(kUser, kUser + std::strlen(kUser));
    message.security.authParameters.assign(12, 0);
    v3::ScopedPdu scoped;
    scoped.contextEngineId = message.security.engineId;
    scoped.pdu.type = index % 2 ? kv::snmp::pdu_type::Inform : kv::snmp::pdu_type::V2Trap;
    scoped.pdu.requestId = static_cast<std::int32_t>(index);
    kv::snmp::VarBind upTime;
    upTime.name = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    upTime.value.syntax = kv::snmp::syntax::TimeTicks;
    upTime.value.unsignedValue = index;
    scoped.pdu.bindings.push_back(upTime);
    message.scoped = scoped;
    return v3::encode(message);
}

void flood(int port, int count, int rate)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937_64 random(std::random_device{}());
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto bytes = forged(random, static_cast<std::uint32_t>(i));
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (i % 100 == 99)
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (i + 1) / rate));
    }
    ::close(fd);
}

// Waits until the process has used no CPU for a second (the flood drained).
void waitIdle(int pid)
{
    double last = cpuSeconds(pid);
    for (int i = 0; i < 120; ++i) {
        std::this_thread::sleep_for(1s);
        const double now = cpuSeconds(pid);
        if (now - last < 0.01)
            return;
        last = now;
    }
}

struct Growth {
    double traps = 0, helper = 0, peer = 0; // kB
};

Growth runOnce(int count, int rate)
{
    TestDirs dirs;
    const int trapPort = freeUdpPort();
    dirs.writeWinFile("KV_WSNMP.INI", std::string("[Users]\ndevice=") + kUser +
                                          ",SHA,sha-auth-pass\n[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                          std::to_string(trapPort) + "\n");
    Program receiver("kv_traps", dirs);
    const int mainWindow = receiver.mainWindow("KV_TRAPS");
    receiver.openDialog(mainWindow, 40015, "Trap Information");
    if (!waitUntil([&] { return udpPortBound(trapPort); }))
        throw std::runtime_error("the trap port did not open");
    // A first flood of a few loads what SNMPv3 needs (the module, libcrypto, the user's keys).
    flood(trapPort, 200, rate);
    const int helper = servingHelper(dirs);
    waitIdle(receiver.pid());
    waitIdle(helper);
    const long trapsBefore = residentKb(receiver.pid()), helperBefore = residentKb(helper);
    flood(trapPort, count, rate);
    waitIdle(receiver.pid());
    waitIdle(helper);
    const long trapsAfter = residentKb(receiver.pid()), helperAfter = residentKb(helper);

    TrapSink sink(dirs, {std::string("createUser ") + kUser + " SHA sha-auth-pass"});
    flood(sink.port(), 200, rate);
    waitIdle(sink.pid());
    const long peerBefore = residentKb(sink.pid());
    flood(sink.port(), count, rate);
    waitIdle(sink.pid());
    const long peerAfter = residentKb(sink.pid());

    std::cout << "  kv_traps " << trapsBefore << " -> " << trapsAfter << " kB, kv_wsock " << helperBefore << " -> "
              << helperAfter << " kB, snmptrapd " << peerBefore << " -> " << peerAfter << " kB\n";
    return {.traps = double(trapsAfter - trapsBefore),
            .helper = double(helperAfter - helperBefore),
            .peer = double(peerAfter - peerBefore)};
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::stoi(argv[1]) : 100000;
    const int rate = argc > 2 ? std::stoi(argv[2]) : 20000;
    std::cout << count << " unauthenticated SNMPv3 datagrams of a known user, random engine IDs, at " << rate
              << " per second\n";
    std::vector<double> traps, helper, peer;
    for (int run = 0; run < kRuns; ++run) {
        const Growth growth = runOnce(count, rate);
        traps.push_back(growth.traps);
        helper.push_back(growth.helper);
        peer.push_back(growth.peer);
    }
    const double kitTraps = kv::bench::median(traps), kitHelper = kv::bench::median(helper),
                 sink = kv::bench::median(peer);
    std::cout << "median growth: kv_traps " << kitTraps << " kB, kv_wsock " << kitHelper << " kB (target: each under "
              << 5 * 1024 << " kB), snmptrapd " << sink << " kB\n";
    return kitTraps < 5 * 1024 && kitHelper < 5 * 1024 ? 0 : 1;
}
