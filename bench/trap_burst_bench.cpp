// Traps in a burst through the helper's trap socket and the hub to a program's session, beside
// snmptrapd taking the same burst in the same run: 100,000 SNMPv1 traps sent from another process
// at 20,000 and at 50,000 a second, and how many of them each side received. The target is none
// lost at 20,000 a second, and at 50,000 no more lost than snmptrapd loses.
#include "common/winsnmp.h"
#include "platform/winsnmp/ber.h"

#include "tests/client/kv_driver.h"

#include <QApplication>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

using namespace kvtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTraps = 100000;
constexpr int kRates[] = {20000, 50000};
constexpr UINT kNotification = WM_USER + 1;
int received = 0;
HSNMP_SESSION session = 0;

// What a receiver does at the least: takes the trap out of the session and releases it.
LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kNotification)
        return DefWindowProc(hwnd, message, wParam, lParam);
    HSNMP_ENTITY source = 0, destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    if (SnmpRecvMsg(session, &source, &destination, &context, &pdu) == SNMPAPI_SUCCESS) {
        ++received;
        SnmpFreeEntity(source);
        SnmpFreeEntity(destination);
        SnmpFreeContext(context);
        SnmpFreePdu(pdu);
    }
    return 0;
}

std::vector<std::uint8_t> coldStart(std::uint32_t number)
{
    kv::snmp::Message message;
    message.community = {'p', 'u', 'b', 'l', 'i', 'c'};
    message.pdu.type = kv::snmp::pdu_type::V1Trap;
    message.pdu.enterprise = {1, 3, 6, 1, 4, 1, 999};
    message.pdu.agentAddress[0] = 127;
    message.pdu.agentAddress[3] = 1;
    message.pdu.genericTrap = 6;
    message.pdu.specificTrap = 5;
    message.pdu.timeStamp = number;
    kv::snmp::VarBind text{{1, 3, 6, 1, 4, 1, 999, 1}, {}};
    text.value.syntax = kv::snmp::syntax::OctetString;
    text.value.bytes.assign({'b', 'u', 'r', 's', 't'});
    message.pdu.bindings = {text};
    return kv::snmp::encode(message);
}

// Sends `count` traps to 127.0.0.1:port at the rate from a child process; returns when it is done.
void sendBurst(int port, int rate, int count = kTraps)
{
    const pid_t child = fork();
    if (child == 0) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const auto bytes = coldStart(static_cast<std::uint32_t>(i));
            sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
            if (i % 50 == 49)
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (i + 1) / rate));
        }
        _exit(0);
    }
    // The session's notifications are taken meanwhile.
    MSG msg{};
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// Pumps until nothing more has come for a second.
void settle()
{
    int last = -1;
    auto quietSince = Clock::now();
    MSG msg{};
    while (Clock::now() - quietSince < 1s) {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (received != last) {
            last = received;
            quietSince = Clock::now();
        }
    }
}

std::size_t snmptrapdBurst(const TestDirs &dirs, int rate)
{
    TrapSink sink(dirs);
    sendBurst(sink.port(), rate);
    std::size_t last = 0;
    for (int quiet = 0; quiet < 4;) {
        std::this_thread::sleep_for(500ms);
        const std::size_t now = sink.traps().size();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TestDirs dirs;
    const int trapPort = freeUdpPort();
    dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(trapPort) + "\n");
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);

    QApplication application(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = "KV_TRAP_BENCH";
    RegisterClass(&wc);
    const HWND window = CreateWindow("KV_TRAP_BENCH", "trap bench", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);
    if (!SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) || !SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1)) {
        std::cerr << "SnmpStartup failed: " << SnmpGetLastError(0) << "\n";
        return 1;
    }
    session = SnmpOpen(window, kNotification);
    SnmpRegister(session, 0, 0, 0, nullptr, SNMPAPI_ON);
    // The trap port opens shortly after the registration.
    for (int i = 0; i < 50 && received == 0; ++i) {
        sendBurst(trapPort, 1000, 1);
        settle();
    }
    received = 0;

    bool met = true;
    for (const int rate : kRates) {
        received = 0;
        sendBurst(trapPort, rate);
        settle();
        const int mine = received;
        const std::size_t theirs = snmptrapdBurst(dirs, rate);
        std::cout << rate << " traps/s: helper and hub delivered " << mine << " of " << kTraps << " (lost "
                  << kTraps - mine << "), snmptrapd logged " << theirs << " (lost " << kTraps - theirs << ")\n";
        if (rate == kRates[0] ? mine != kTraps : kTraps - mine > kTraps - static_cast<int>(theirs))
            met = false;
    }
    SnmpClose(session);
    SnmpCleanup();
    DestroyWindow(window);
    std::ifstream lock(dirs.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    std::cout << (met ? "targets met" : "targets missed") << "\n";
    return met ? 0 : 2;
}
