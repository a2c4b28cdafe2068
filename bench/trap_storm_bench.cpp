// A trap storm: 100,000 SNMPv1 traps sent by another process at a fixed rate to the helper's
// trap port while kv_traps logs them (its dialog open), and the same traps at the same rate to
// snmptrapd -X in the same run. Prints how many each logged, the CPU time each spent per trap
// logged (kv_traps alone, and with the helper that hands it the traps) and their ratio, and
// the receiver's resident memory before the storm and once it has drained. Targets: none of
// 100,000 traps at 100,000 per second lost (as root, where the helper's trap socket gets its
// 16 MB receive buffer); memory back within 2 MB of where it was; kv_traps's CPU per trap at
// or below snmptrapd's.
//
// Every rate is run three times; the medians close its figures.
//
// Usage: trap_storm_bench [count [rate...]]    (default: 100000 100000)
//        trap_storm_bench --send <port> <count> <rate>    (the sending process)
#include "platform/winsnmp/ber.h"

#include "tests/client/kv_driver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMenuLog = 40010;
constexpr int kMenuReceiveTraps = 40015;
constexpr int kTrapCountField = 1033;
constexpr int kRuns = 3;

std::vector<std::uint8_t> v1Trap(std::uint32_t index)
{
    kv::snmp::Message message;
    message.version = kv::snmp::Version::V1;
    message.community = {'p', 'u', 'b', 'l', 'i', 'c'};
    message.pdu.type = kv::snmp::pdu_type::V1Trap;
    message.pdu.enterprise = {1, 3, 6, 1, 4, 1, 999};
    message.pdu.agentAddress[0] = 127;
    message.pdu.agentAddress[3] = 1;
    message.pdu.genericTrap = 6;
    message.pdu.specificTrap = static_cast<std::int32_t>(index % 100);
    message.pdu.timeStamp = index;
    kv::snmp::VarBind binding;
    binding.name = {1, 3, 6, 1, 4, 1, 999, 2, 1};
    binding.value.syntax = kv::snmp::syntax::Counter32;
    binding.value.unsignedValue = index;
    message.pdu.bindings.push_back(binding);
    return kv::snmp::encode(message);
}

// The sending process: every trap encoded beforehand, then sent on a schedule of `rate` a
// second (those due are sent at once, so a late start catches up).
int sendStorm(int port, int count, int rate)
{
    std::vector<std::vector<std::uint8_t>> traps;
    traps.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        traps.push_back(v1Trap(static_cast<std::uint32_t>(i + 1)));
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = Clock::now();
    int sent = 0;
    while (sent < count) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const int due = std::min(count, static_cast<int>(elapsed * rate) + 1);
        for (; sent < due; ++sent)
            ::sendto(fd, traps[static_cast<std::size_t>(sent)].data(), traps[static_cast<std::size_t>(sent)].size(), 0,
                     reinterpret_cast<const sockaddr *>(&to), sizeof to);
        std::this_thread::sleep_for(200us);
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::cerr << "  sent " << count << " in " << took << " s (" << static_cast<int>(count / took) << "/s)\n";
    ::close(fd);
    return 0;
}

std::size_t occurrences(const std::string &text, const std::string &word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// Microseconds of CPU per trap logged.
double perTrapUs(double seconds, std::size_t logged)
{
    return logged ? seconds * 1e6 / double(logged) : 0.0;
}

long residentKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Polls the count until it reaches the goal or stops growing for a few seconds; the count and
// when it last grew.
std::pair<std::size_t, Clock::time_point> settledCount(const std::function<std::size_t()> &count, std::size_t goal)
{
    std::size_t last = count();
    auto lastChange = Clock::now();
    while (last < goal && Clock::now() - lastChange < 4s) {
        std::this_thread::sleep_for(100ms);
        const std::size_t now = count();
        if (now != last) {
            last = now;
            lastChange = Clock::now();
        }
    }
    return {last, lastChange};
}

void runSender(const TestDirs &dirs, int port, int count, int rate)
{
    const int pid = startProcess({programPath("trap_storm_bench"), "--send", std::to_string(port), std::to_string(count),
                                  std::to_string(rate)},
                                 baseEnvironment(dirs), dirs.work());
    if (waitProcess(pid, 300s) != 0)
        throw std::runtime_error("the sending process failed");
}

// What one run measured.
struct StormFigures {
    std::size_t lost = 0;
    double receiverUs = 0, kitUs = 0, sinkUs = 0;
    long memoryKb = 0; // resident memory once drained, above what it was before
};

StormFigures runAt(int count, int rate)
{
    std::cout << "\n" << count << " SNMPv1 traps at " << rate << " per second\n";
    TestDirs dirs;
    const int trapPort = freeUdpPort();
    dirs.writeWinFile("KV_WSNMP.INI", "[Enterprises]\n999=Kovrane demo\n[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                          std::to_string(trapPort) + "\n");

    Program receiver("kv_traps", dirs);
    auto main = receiver.waitWindow([](const json &w) { return w["class"] == "KV_TRAPS" && w["kind"] == "window"; });
    if (!main)
        throw std::runtime_error("kv_traps showed no window");
    const int mainWindow = (*main)["hwnd"];
    receiver.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuLog}});
    auto fileDialog = receiver.waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    if (!fileDialog)
        throw std::runtime_error("no save dialog");
    const std::filesystem::path logPath = dirs.work() / "storm.log";
    receiver.act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", logPath.string()}});
    receiver.act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuReceiveTraps}});
    auto dialog = receiver.waitWindowTitled("Trap Information");
    if (!dialog || !waitUntil([&] { return udpPortBound(trapPort); }))
        throw std::runtime_error("the dialog or the trap port did not open");
    // The receiver has settled, and so has the local database (a file changed in the last
    // seconds is read anew at every lookup).
    std::this_thread::sleep_for(4s);

    const int helper = servingHelper(dirs);
    const long before = residentKb(receiver.pid());
    const double receiverCpuBefore = cpuSeconds(receiver.pid());
    const double helperCpuBefore = cpuSeconds(helper);
    const auto started = Clock::now();
    runSender(dirs, trapPort, count, rate);
    const auto [logged, done] =
        settledCount([&] { return occurrences(readFile(logPath), "Trap received: "); }, static_cast<std::size_t>(count));
    const double took = std::chrono::duration<double>(done - started).count();
    const double receiverCpu = cpuSeconds(receiver.pid()) - receiverCpuBefore;
    const double helperCpu = cpuSeconds(helper) - helperCpuBefore;
    std::this_thread::sleep_for(1s);
    const long after = residentKb(receiver.pid());
    auto shownCount = receiver.control((*dialog)["hwnd"], kTrapCountField);

    TrapSink sink(dirs);
    const double sinkCpuBefore = cpuSeconds(sink.pid());
    runSender(dirs, sink.port(), count, rate);
    const std::size_t sinkLogged = settledCount([&] { return sink.traps().size(); }, static_cast<std::size_t>(count)).first;
    const double sinkCpu = cpuSeconds(sink.pid()) - sinkCpuBefore;

    const double receiverUs = perTrapUs(receiverCpu, logged);
    const double kitUs = perTrapUs(receiverCpu + helperCpu, logged);
    const double sinkUs = perTrapUs(sinkCpu, sinkLogged);
    std::cout << "  kv_traps:  " << logged << " reports logged (" << count - static_cast<long>(logged)
              << " lost), the last within " << took << " s of the start; the dialog counts "
              << (shownCount ? (*shownCount)["text"].get<std::string>() : "?") << "\n";
    std::cout << "  snmptrapd: " << sinkLogged << " traps logged (" << count - static_cast<long>(sinkLogged)
              << " lost)\n";
    std::cout << "  ratio logged kv_traps / snmptrapd: " << (sinkLogged ? double(logged) / double(sinkLogged) : 0.0)
              << "\n";
    std::cout << "  CPU per trap: kv_traps " << receiverUs << " us (with kv_wsock " << kitUs << " us), snmptrapd -X "
              << sinkUs << " us; ratio kv_traps / snmptrapd " << (sinkUs > 0 ? receiverUs / sinkUs : 0.0)
              << " (with kv_wsock " << (sinkUs > 0 ? kitUs / sinkUs : 0.0) << ")\n";
    std::cout << "  kv_traps resident memory: " << before << " kB before, " << after << " kB once drained ("
              << after - before << " kB more)\n";
    const std::string helperLog = readFile(dirs.windir() / "KV_WSOCK.LOG");
    if (!helperLog.empty())
        std::cout << "  helper log:\n" << helperLog;
    return {.lost = static_cast<std::size_t>(count) - logged,
            .receiverUs = receiverUs,
            .kitUs = kitUs,
            .sinkUs = sinkUs,
            .memoryKb = after - before};
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the storm several times and prints the medians.
void runMedian(int count, int rate, int runs)
{
    std::vector<StormFigures> figures;
    for (int run = 0; run < runs; ++run)
        figures.push_back(runAt(count, rate));
    const auto of = [&](auto field) {
        std::vector<std::decay_t<decltype(figures[0].*field)>> values;
        for (const StormFigures &f : figures)
            values.push_back(f.*field);
        return median(values);
    };
    const double receiverUs = of(&StormFigures::receiverUs);
    const double kitUs = of(&StormFigures::kitUs);
    const double sinkUs = of(&StormFigures::sinkUs);
    std::cout << "\nmedians of " << runs << " runs, " << count << " traps at " << rate << " per second:\n"
              << "  kv_traps lost " << of(&StormFigures::lost) << "; memory once drained "
              << of(&StormFigures::memoryKb) << " kB above before\n"
              << "  CPU per trap: kv_traps " << receiverUs << " us (with kv_wsock " << kitUs << " us), snmptrapd -X "
              << sinkUs << " us; ratio kv_traps / snmptrapd " << (sinkUs > 0 ? receiverUs / sinkUs : 0.0)
              << " (with kv_wsock " << (sinkUs > 0 ? kitUs / sinkUs : 0.0) << ")\n";
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc == 5 && std::strcmp(argv[1], "--send") == 0)
            return sendStorm(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
        const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
        std::vector<int> rates;
        for (int i = 2; i < argc; ++i)
            rates.push_back(std::atoi(argv[i]));
        if (rates.empty())
            rates = {100000};
        for (int rate : rates)
            runMedian(count, rate, kRuns);
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "trap_storm_bench: " << e.what() << "\n";
        return 1;
    }
}
