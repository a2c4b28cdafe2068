// Sending SNMPv1 traps: the trap sender's whole send (its handles made and released, the
// library, the hub and the helper's send queue) until the trap arrives at a receiver socket on
// 127.0.0.1, one trap at a time, beside snmptrap sending the same trap to the same socket in
// the same run. Prints the time per trap of each and their ratio. snmptrap is one process per
// trap, as an operator or a script uses it, so its figure includes its start-up.
#include "common/tool_frame.h"
#include "tests/client/kv_driver.h"
#include "trapsend/alert_tool.h"

#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKitTraps = 2000;
constexpr int kSnmptrapTraps = 100;

// A UDP socket on 127.0.0.1 at a free port.
int openReceiver(int &port)
{
    port = freeUdpPort();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// Waits up to 5 s for one datagram (Qt's events served meanwhile, as the program's loop would).
bool receiveOne(int fd)
{
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, 1) == 1) {
            std::uint8_t datagram[2048];
            return recv(fd, datagram, sizeof datagram, 0) > 0;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return false;
}

void setText(char *text, std::size_t size, const char *value)
{
    std::strncpy(text, value, size - 1);
    text[size - 1] = '\0';
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("MIBS", "", 1); // snmptrap loads no MIB files, as the library needs none
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n");
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);

    QApplication application(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KV_ALERT_BENCH";
    RegisterClass(&wc);
    gFrame.mainWindow = CreateWindow("KV_ALERT_BENCH", "alert bench", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);
    if (!SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) || !SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1)) {
        std::cerr << "SnmpStartup failed: " << SnmpGetLastError(0) << "\n";
        return 1;
    }
    gFrame.session = SnmpOpen(gFrame.mainWindow, kAlertNotifyMessage);

    int port = 0;
    const int receiver = openReceiver(port);
    if (receiver < 0) {
        std::cerr << "no receiver socket\n";
        return 1;
    }
    const std::string manager = "127.0.0.1:" + std::to_string(port);
    setText(gAlert.community, sizeof gAlert.community, "public");
    setText(gAlert.enterprise, sizeof gAlert.enterprise, "1.3.6.1.4.1.999");
    setText(gAlert.agentAddress, sizeof gAlert.agentAddress, "127.0.0.1");
    setText(gAlert.managerAddress, sizeof gAlert.managerAddress, manager.c_str());
    setText(gAlert.alarmText, sizeof gAlert.alarmText, "Fan failure");
    gAlert.generic = 6;
    gAlert.specific = 3;
    gAlert.timeStamp = 12345;

    // The first send connects to the hub and starts the helper: not counted.
    if (!SendTrap() || !receiveOne(receiver)) {
        std::cerr << "the first trap did not arrive\n";
        return 1;
    }
    auto started = Clock::now();
    for (int i = 0; i < kKitTraps; ++i) {
        if (!SendTrap() || !receiveOne(receiver)) {
            std::cerr << "trap " << i << " of the kit did not arrive\n";
            return 1;
        }
    }
    const double kitUs = std::chrono::duration<double, std::micro>(Clock::now() - started).count() / kKitTraps;

    started = Clock::now();
    for (int i = 0; i < kSnmptrapTraps; ++i) {
        const CommandResult sent = runCommand({"snmptrap", "-v1", "-c", "public", manager, "1.3.6.1.4.1.999",
                                               "127.0.0.1", "6", "3", "12345", "1.3.6.1.4.1.999", "s",
                                               "Fan failure"});
        if (sent.status != 0 || !receiveOne(receiver)) {
            std::cerr << "trap " << i << " of snmptrap did not arrive\n";
            return 1;
        }
    }
    const double snmptrapUs =
        std::chrono::duration<double, std::micro>(Clock::now() - started).count() / kSnmptrapTraps;

    SnmpClose(gFrame.session);
    SnmpCleanup();
    DestroyWindow(gFrame.mainWindow);
    close(receiver);

    std::cout << "kv_alert's send: " << kKitTraps << " traps, " << kitUs << " us per trap\n"
              << "snmptrap:        " << kSnmptrapTraps << " traps, " << snmptrapUs
              << " us per trap (one process each)\n"
              << "ratio: " << kitUs / snmptrapUs << "\n";

    // The helper would leave after its grace period; the benchmark's directories go now.
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    return 0;
}
