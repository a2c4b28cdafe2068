#include "platform/winsock/winsock.h"

#include "tests/client/kv_driver.h"
#include "tests/transport/transport_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The low byte holds the major version and the high byte the minor one.
constexpr WORD kVersion11 = 0x0101;

class WinSockTest : public testing::Test {
protected:
    void SetUp() override
    {
        transport_test::ensureApplication();
        WSADATA data{};
        // Startups are counted, so each successful one needs its own WSACleanup. One left over
        // would make CallsBeforeStartupFail find the library still started.
        ASSERT_EQ(WSAStartup(kVersion11, &data), 0);
    }
    void TearDown() override { WSACleanup(); }

    static sockaddr_in loopback(std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        return address;
    }

    // Port 0 lets the system choose a free port, which keeps tests from colliding; portOf then
    // tells which one it was. The caller closes the socket.
    static SOCKET boundSocket(std::uint16_t port = 0)
    {
        const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        const sockaddr_in address = loopback(port);
        EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0) << WSAGetLastError();
        return s;
    }

    static std::uint16_t portOf(SOCKET s)
    {
        sockaddr_in address{};
        int length = sizeof address;
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&address), &length), 0);
        return ntohs(address.sin_port);
    }

    static void sendText(SOCKET from, SOCKET to, const std::string &text)
    {
        // The receiver's port is looked up from the socket itself, so it must already be bound.
        const sockaddr_in address = loopback(portOf(to));
        ASSERT_EQ(sendto(from, text.data(), static_cast<int>(text.size()), 0,
                         reinterpret_cast<const sockaddr *>(&address), sizeof address),
                  static_cast<int>(text.size()));
    }

    // recvfrom, retried while nothing has arrived yet.
    static int receive(SOCKET s, char *buffer, int length, sockaddr_in &from)
    {
        // At most 100 tries with 10 ms between them, about one second in all. Any error other than
        // WSAEWOULDBLOCK is returned at once, with the last error still in place for the caller to
        // check.
        for (int tries = 0; tries < 100; ++tries) {
            // Set again for each try because recvfrom both reads and writes it.
            int fromLength = sizeof from;
            const int result = recvfrom(s, buffer, length, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (result != SOCKET_ERROR || WSAGetLastError() != WSAEWOULDBLOCK)
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return SOCKET_ERROR;
    }
};

TEST(WinSockStartup, OffersVersionOneOneOnlyWithTheLargestDatagramSize)
{
    struct Case {
        WORD requested;
        int result;
    };
    // 0x0001 asks for version 1.0 and is refused. 0x0202 asks for 2.2 and succeeds, but the
    // version handed back is 1.1, so a caller must look at wVersion and not only at the result.
    for (const Case c : {Case{0x0001, WSAVERNOTSUPPORTED}, Case{0x0101, 0}, Case{0x0202, 0}}) {
        SCOPED_TRACE(c.requested);
        WSADATA data{};
        ASSERT_EQ(WSAStartup(c.requested, &data), c.result);
        // A refused startup is not counted, so only the successful cases are paired with a
        // cleanup.
        if (c.result == 0) {
            EXPECT_EQ(data.wVersion, kVersion11);
            EXPECT_EQ(data.iMaxUdpDg, 65467);
            EXPECT_EQ(WSACleanup(), 0);
        }
    }
}

// Uses plain TEST and not the fixture, whose SetUp would already have started the library.
TEST(WinSockStartup, CallsBeforeStartupFail)
{
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(WinSockTest, OnlyDatagramSocketsOfBothFamiliesAreMade)
{
    struct Case {
        int af, type, protocol, error;
    };
    for (const Case c : {Case{17, SOCK_DGRAM, 0, WSAEAFNOSUPPORT}, Case{AF_INET, SOCK_STREAM, 0, WSAESOCKTNOSUPPORT},
                         Case{AF_INET, SOCK_DGRAM, 6, WSAEPROTONOSUPPORT}}) {
        EXPECT_EQ(socket(c.af, c.type, c.protocol), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(WinSockTest, AHandleThatIsNoOpenSocketIsRefused)
{
    const SOCKET s = boundSocket();
    ASSERT_EQ(closesocket(s), 0);
    char buffer[8];
    // Covers a handle that was valid until it was closed, the failure value of socket() and zero.
    for (const SOCKET handle : {s, INVALID_SOCKET, SOCKET{0}}) {
        EXPECT_EQ(recvfrom(handle, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
}

TEST_F(WinSockTest, ADatagramLargerThanTheBufferFailsWithMessageSizeAndIsConsumed)
{
    const SOCKET receiver = boundSocket();
    const SOCKET sender = boundSocket();
    // The replacement swaps four characters for four, so the datagram stays 100 bytes long and
    // starts with a recognisable text.
    sendText(sender, receiver, std::string(100, 'x').replace(0, 4, "head"));
    sendText(sender, receiver, "next");

    char buffer[10] = {};
    sockaddr_in from{};
    // Only 10 of the 100 bytes fit. The call fails, yet the buffer holds the start of the datagram
    // and the sender's address is filled in, which the next checks rely on.
    EXPECT_EQ(receive(receiver, buffer, sizeof buffer, from), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 4), "head");
    EXPECT_EQ(ntohs(from.sin_port), portOf(sender));
    EXPECT_STREQ(inet_ntoa(from.sin_addr), "127.0.0.1");

    // Gets "next" and not the 90 bytes left over: the oversized datagram was removed as a whole.
    EXPECT_EQ(receive(receiver, buffer, sizeof buffer, from), 4);
    EXPECT_EQ(std::string(buffer, 4), "next");
    closesocket(receiver);
    closesocket(sender);
}

TEST_F(WinSockTest, BindingATakenPortFailsWithAddressInUse)
{
    const SOCKET first = boundSocket();
    const SOCKET second = socket(AF_INET, SOCK_DGRAM, 0);
    // Takes the port that the system gave the first socket, so the clash is certain whatever port
    // that is.
    const sockaddr_in address = loopback(portOf(first));
    EXPECT_EQ(bind(second, reinterpret_cast<const sockaddr *>(&address), sizeof address), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(first);
    closesocket(second);
}

TEST_F(WinSockTest, AddressTextConversions)
{
    struct Case {
        const char *text;
        bool valid;
    };
    for (const Case c : {Case{"127.0.0.1", true}, Case{"10.1.2.3", true}, Case{"255.255.255.255", false},
                         Case{"agent.example", false}, Case{"", false}, Case{"1.2.3.4.5", false}}) {
        SCOPED_TRACE(c.text);
        const std::uint32_t address = inet_addr(c.text);
        if (c.valid)
            EXPECT_STREQ(inet_ntoa(in_addr{address}), c.text);
        else
            EXPECT_EQ(address, INADDR_NONE);
    }
    EXPECT_STREQ(inet_ntoa(in_addr{0}), "0.0.0.0");
    EXPECT_STREQ(inet_ntoa(in_addr{0xFFFFFFFFu}), "255.255.255.255");
    const std::uint16_t port = htons(0x1234);
    unsigned char bytes[2];
    // Looks at the bytes in memory because network order puts the high byte first: 0x1234 is
    // stored as 0x12, 0x34 whatever the machine's own order.
    std::memcpy(bytes, &port, 2);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(ntohs(port), 0x1234);
}

TEST_F(WinSockTest, ResolvesADottedAddressToOneIpv4Entry)
{
    const hostent *host = gethostbyname("127.0.0.1");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    // The entry holds four raw bytes in network order, not text: 127, 0, 0, 1. The length is given
    // because memcmp must not stop at the zero bytes.
    EXPECT_EQ(std::memcmp(host->h_addr_list[0], "\x7f\x00\x00\x01", 4), 0);
    char name[64];
    EXPECT_EQ(gethostname(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
}

// Notifications reach a plain window as its procedure records them.
struct Notification {
    WPARAM socket;
    WORD event;
    WORD error;
};
// Global because the window procedure is a plain function with no access to the fixture. SetUp
// empties it so that no test sees the messages of an earlier one.
std::vector<Notification> notifications;
constexpr UINT kNotifyMessage = WM_USER + 77;

LRESULT recordingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNotifyMessage) {
        // One lParam carries both values: the event in its low word and the error in its high
        // word.
        notifications.push_back({wParam, WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class WinSockNotificationTest : public WinSockTest {
protected:
    void SetUp() override
    {
        WinSockTest::SetUp();
        // A class name can be registered only once in a process while SetUp runs for each test, so
        // the static initialiser registers it the first time and keeps the result.
        static const ATOM registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = recordingProcedure;
            wc.lpszClassName = "WinSockNotificationSink";
            return RegisterClass(&wc);
        }();
        ASSERT_NE(registered, 0);
        hwnd = CreateWindow("WinSockNotificationSink", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
        ASSERT_NE(hwnd, 0);
        notifications.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the library is still started; the base class then ends it.
        DestroyWindow(hwnd);
        WinSockTest::TearDown();
    }

    // Counts by event, so a test can wait for one kind of notification without regard to others.
    static int count(WORD event)
    {
        int n = 0;
        for (const Notification &notification : notifications)
            n += notification.event == event ? 1 : 0;
        return n;
    }

    HWND hwnd = 0;
};

TEST_F(WinSockNotificationTest, FdWriteComesOnceForAReadySocket)
{
    const SOCKET s = boundSocket();
    // FD_READ is requested too, but nothing is sent to this socket, so FD_WRITE has to be the only
    // notification.
    ASSERT_EQ(WSAAsyncSelect(s, hwnd, kNotifyMessage, FD_READ | FD_WRITE), 0);
    ASSERT_TRUE(transport_test::pumpUntil([] { return count(FD_WRITE) > 0; }));
    // Goes on for 200 ms after the first notification, so that a repeated one would have time to
    // arrive and fail the size check.
    transport_test::pumpFor(200ms);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].socket, s);
    EXPECT_EQ(notifications[0].event, FD_WRITE);
    EXPECT_EQ(notifications[0].error, 0);
    closesocket(s);
}

TEST_F(WinSockNotificationTest, FdReadComesAgainAfterEachReceiveWhileDatagramsWait)
{
    const SOCKET receiver = boundSocket();
    const SOCKET sender = boundSocket();
    // Selected before anything is sent, so the first FD_READ comes from an arriving datagram.
    ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, kNotifyMessage, FD_READ), 0);
    sendText(sender, receiver, "one");
    sendText(sender, receiver, "two");

    ASSERT_TRUE(transport_test::pumpUntil([] { return count(FD_READ) == 1; }));
    transport_test::pumpFor(200ms);
    EXPECT_EQ(count(FD_READ), 1) << "no second FD_READ before the first datagram is read";

    char buffer[16];
    // Reading "one" (3 bytes) is what allows the next FD_READ, and it comes because "two" is still
    // waiting. A reader may therefore take one datagram per message without losing the rest.
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr), 3);
    ASSERT_TRUE(transport_test::pumpUntil([] { return count(FD_READ) == 2; }));
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr), 3);
    transport_test::pumpFor(200ms);
    EXPECT_EQ(count(FD_READ), 2) << "nothing left to read";

    // Events 0 ends the notification.
    ASSERT_EQ(WSAAsyncSelect(receiver, hwnd, kNotifyMessage, 0), 0);
    // The socket stays open and bound, so this datagram can still arrive; the count staying at 2
    // shows that only the notification has ended.
    sendText(sender, receiver, "three");
    transport_test::pumpFor(200ms);
    EXPECT_EQ(count(FD_READ), 2);
    closesocket(receiver);
    closesocket(sender);
}

} // namespace

namespace {

sockaddr_in6 ipv6Address(const char *text, std::uint16_t port)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    EXPECT_EQ(inet_pton(AF_INET6, text, &address.sin6_addr), 1) << text;
    return address;
}

std::string ipv6Text(const in6_addr &address)
{
    char text[64] = {};
    return inet_ntop(AF_INET6, &address, text, sizeof text) ? text : "";
}

} // namespace

// An IPv6 socket starts IPv6-only; with IPV6_V6ONLY off and bound to :: it takes IPv4 peers
// too, which it names by their IPv4-mapped address, and reaches them at that address.
TEST_F(WinSockTest, ADualStackSocketServesPeersOfBothFamilies)
{
    if (!kvtest::ipv6Loopback())
        GTEST_SKIP() << "no IPv6 on this system's loopback";
    const SOCKET dual = socket(AF_INET6, SOCK_DGRAM, 0);
    ASSERT_NE(dual, INVALID_SOCKET);
    int only = -1;
    int length = sizeof only;
    ASSERT_EQ(getsockopt(dual, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char *>(&only), &length), 0);
    EXPECT_EQ(only, 1);
    only = 0;
    ASSERT_EQ(setsockopt(dual, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&only), sizeof only), 0);
    const sockaddr_in6 any = ipv6Address("::", 0);
    ASSERT_EQ(bind(dual, reinterpret_cast<const sockaddr *>(&any), sizeof any), 0) << WSAGetLastError();
    sockaddr_in6 local{};
    length = sizeof local;
    ASSERT_EQ(getsockname(dual, reinterpret_cast<sockaddr *>(&local), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in6)));
    const std::uint16_t port = ntohs(local.sin6_port);

    // From IPv4 and from IPv6 loopback to the same port.
    const SOCKET ipv4 = boundSocket();
    const sockaddr_in toV4 = loopback(port);
    ASSERT_EQ(sendto(ipv4, "four", 4, 0, reinterpret_cast<const sockaddr *>(&toV4), sizeof toV4), 4);
    const SOCKET ipv6 = socket(AF_INET6, SOCK_DGRAM, 0);
    ASSERT_NE(ipv6, INVALID_SOCKET);
    const sockaddr_in6 toV6 = ipv6Address("::1", port);
    ASSERT_EQ(sendto(ipv6, "six", 3, 0, reinterpret_cast<const sockaddr *>(&toV6), sizeof toV6), 3);
    std::set<std::string> senders;
    for (int i = 0; i < 2; ++i) {
        char buffer[8] = {};
        sockaddr_in6 from{};
        int fromLength = sizeof from;
        int received = SOCKET_ERROR;
        for (int tries = 0; tries < 100 && received == SOCKET_ERROR; ++tries) {
            received = recvfrom(dual, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (received == SOCKET_ERROR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(received, 0);
        EXPECT_EQ(from.sin6_family, AF_INET6);
        senders.insert(std::string(buffer) + " " + ipv6Text(from.sin6_addr));
    }
    EXPECT_EQ(senders, (std::set<std::string>{"four ::ffff:127.0.0.1", "six ::1"}));

    // An address of the other family than the socket's is refused.
    EXPECT_EQ(sendto(dual, "x", 1, 0, reinterpret_cast<const sockaddr *>(&toV4), sizeof toV4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(sendto(ipv4, "x", 1, 0, reinterpret_cast<const sockaddr *>(&toV6), sizeof toV6), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(setsockopt(ipv4, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&only), sizeof only),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    for (const SOCKET s : {dual, ipv4, ipv6})
        closesocket(s);
}

TEST(WinSockText, AddressesOfBothFamiliesToTextAndBack)
{
    in6_addr address{};
    for (const auto &[text, written] : std::vector<std::pair<std::string, std::string>>{
             {"2001:DB8:0:0:0:0:0:7", "2001:db8::7"},
             {"2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"},
             {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
             {"::ffff:10.1.2.3", "::ffff:10.1.2.3"}}) {
        ASSERT_EQ(inet_pton(AF_INET6, text.c_str(), &address), 1) << text;
        EXPECT_EQ(ipv6Text(address), written);
    }
    EXPECT_EQ(inet_pton(AF_INET6, "2001:db8::7::1", &address), 0);
    EXPECT_EQ(inet_pton(17, "2001:db8::7", &address), -1);
    char small[8];
    EXPECT_EQ(inet_ntop(AF_INET6, &address, small, sizeof small), nullptr);
}
