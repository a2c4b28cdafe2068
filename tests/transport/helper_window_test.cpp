// The helper window driven in-process, as the library drives it: requests posted as window
// messages, datagrams over real loopback sockets, the library's side recorded.
#include "transport/helper_window.h"

#include "tests/transport/transport_test_support.h"
#include "tests/transport/udp_peer.h"
#include "transport/helper_messages.h"
#include "transport/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace kv::wsock;
using transport_test::HelperDirectories;
using transport_test::pumpFor;
using transport_test::pumpUntil;
using namespace std::chrono_literals;

namespace {

struct Delivery {
    std::string bytes;
    std::string sender;
    UINT port = 0;
    bool operator==(const Delivery &) const = default;
};

class RecordingLibrary final : public HelperLibrary {
public:
    bool registerHelper(HWND helper, UINT sendRequest, UINT openTrapPort, UINT closeTrapPort, UINT shutDown) override
    {
        registrations.push_back({helper, sendRequest, openTrapPort, closeTrapPort, shutDown});
        return acceptRegistration;
    }
    void sendComplete(KvSendRequest *request) override
    {
        completed.push_back(request);
        // The library may release the record now: scribble over it to show nothing reads it again.
        smiOCTETS *datagram = request->message->datagram;
        std::memset(datagram->ptr, '#', datagram->len);
        std::memset(request->address, 0, sizeof request->address);
    }
    void responseReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        responses.push_back({std::string(static_cast<const char *>(data), count), sender, port});
    }
    void trapReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        traps.push_back({std::string(static_cast<const char *>(data), count), sender, port});
    }
    void helperClosing() override { ++closings; }

    bool acceptRegistration = true;
    std::vector<std::vector<unsigned>> registrations;
    std::vector<KvSendRequest *> completed;
    std::vector<Delivery> responses;
    std::vector<Delivery> traps;
    int closings = 0;
};

// A send request as the library builds it: record, encoded message, descriptor and bytes.
struct LibraryRequest {
    LibraryRequest(const std::string &payload, const char *address, WORD port)
        : bytes(payload.begin(), payload.end())
    {
        octets.len = static_cast<smiUINT32>(bytes.size());
        octets.ptr = bytes.data();
        message.datagram = &octets;
        record.message = &message;
        std::strncpy(record.address, address, sizeof record.address - 1);
        record.port = port;
    }
    std::vector<smiBYTE> bytes;
    smiOCTETS octets{};
    KvEncodedMessage message{};
    KvSendRequest record{};
};

class HelperWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        transport_test::ensureApplication();
        module = transport_test::helperModule();
        ASSERT_NE(registerHelperClass(module), 0);
    }

    void SetUp() override
    {
        trapPort = static_cast<WORD>(kvtest::freeUdpPort());
        writeSettings("127.0.0.1");
    }

    void TearDown() override
    {
        if (IsWindow(hwnd))
            SendMessage(hwnd, WM_SHUT_DOWN, 0, 0);
        pumpFor(20ms);
        serveTransport(nullptr);
        transport.reset();
    }

    void writeSettings(const std::string &hostAddress)
    {
        directories.dirs().writeWinFile("KV_WSNMP.INI", "[Transport]\r\nHostAddress=" + hostAddress +
                                                            "\r\nTrapPort=" + std::to_string(trapPort) + "\r\n");
    }

    bool startHelper()
    {
        transport = std::make_unique<Transport>(log, library, readTransportSettings());
        hwnd = createHelperWindow(module);
        EXPECT_NE(hwnd, 0);
        serveTransport(transport.get());
        return transport->start(hwnd);
    }

    WORD requestPort() const
    {
        sockaddr_in address{};
        int length = sizeof address;
        EXPECT_EQ(getsockname(transport->requestSocket(), reinterpret_cast<sockaddr *>(&address), &length), 0);
        return ntohs(address.sin_port);
    }

    static void sendTo(WORD port, const std::string &payload) { transport_test::UdpPeer().sendTo(port, payload); }

    static HINSTANCE module;
    HelperDirectories directories;
    HelperLog log{module};
    RecordingLibrary library;
    WORD trapPort = 0;
    std::unique_ptr<Transport> transport;
    HWND hwnd = 0;
};

HINSTANCE HelperWindowTest::module = 0;

TEST_F(HelperWindowTest, StartsOnTheHostAddressAndRegistersOnceWithItsFourMessages)
{
    ASSERT_TRUE(startHelper());
    EXPECT_EQ(library.registrations, (std::vector<std::vector<unsigned>>{{hwnd, 1037, 1038, 1039, 1040}}));

    sockaddr_in address{};
    int length = sizeof address;
    ASSERT_EQ(getsockname(transport->requestSocket(), reinterpret_cast<sockaddr *>(&address), &length), 0);
    EXPECT_STREQ(inet_ntoa(address.sin_addr), "127.0.0.1");
    EXPECT_NE(address.sin_port, 0);

    char text[64];
    GetWindowText(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "Kovrane WinSNMP/WinSock Server");
    GetClassName(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "KV_WSOCK");
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(transport->bufferSize(), 8192);
    EXPECT_FALSE(transport->trapPortOpen());
    EXPECT_FALSE(directories.logExists());
}

TEST_F(HelperWindowTest, SendRequestsLeaveInArrivalOrderFromCopiesMadeBeforeTheRecordIsReturned)
{
    ASSERT_TRUE(startHelper());
    const transport_test::UdpPeer agent;

    LibraryRequest first("first", "127.0.0.1", agent.port());
    LibraryRequest second("second", "127.0.0.1", agent.port());
    LibraryRequest third("third", "127.0.0.1", agent.port());
    for (LibraryRequest *request : {&first, &second, &third})
        PostMessage(hwnd, WM_SEND_REQUEST, 0, reinterpret_cast<LPARAM>(&request->record));

    std::vector<std::string> received;
    ASSERT_TRUE(pumpUntil([&] {
        for (std::string &payload : agent.receiveWaiting())
            received.push_back(std::move(payload));
        return received.size() >= 3;
    }));
    EXPECT_EQ(received, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(library.completed, (std::vector<KvSendRequest *>{&first.record, &second.record, &third.record}));
    EXPECT_EQ(transport->queue().size(), 0u);
    EXPECT_FALSE(directories.logExists());
}

TEST_F(HelperWindowTest, RepliesGoToTheLibraryAndAnOversizeOneIsLoggedAndSkipped)
{
    ASSERT_TRUE(startHelper());
    sendTo(requestPort(), std::string(9000, 'x'));
    const transport_test::UdpPeer agent;
    agent.sendTo(requestPort(), "reply");
    ASSERT_TRUE(pumpUntil([&] { return !library.responses.empty(); }));
    EXPECT_EQ(library.responses, (std::vector<Delivery>{{"reply", "127.0.0.1", agent.port()}}));
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"RecvFrom Failed(10040)", "[10040 - WSAEMSGSIZE] Message too long(10040)"}));
}

TEST_F(HelperWindowTest, TrapsReachTheLibraryOnlyWhileTheTrapPortIsOpen)
{
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return transport->trapPortOpen(); }));
    pumpFor(50ms);
    EXPECT_FALSE(directories.logExists()) << "a second open would have failed to bind the port again";

    const transport_test::UdpPeer source;
    source.sendTo(trapPort, "trap one");
    ASSERT_TRUE(pumpUntil([&] { return !library.traps.empty(); }));
    EXPECT_EQ(library.traps, (std::vector<Delivery>{{"trap one", "127.0.0.1", source.port()}}));
    EXPECT_TRUE(library.responses.empty());

    PostMessage(hwnd, WM_CLOSE_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !transport->trapPortOpen(); }));
    EXPECT_EQ(transport->trapSocket(), INVALID_SOCKET);
    sendTo(trapPort, "trap two");
    pumpFor(200ms);
    EXPECT_EQ(library.traps.size(), 1u);

    // A trap notification still queued when the port closed finds no socket.
    PostMessage(hwnd, WM_TRAP_SOCKET_EVENT, 0, WSAMAKESELECTREPLY(FD_READ, 0));
    pumpFor(50ms);
    EXPECT_EQ(directories.logEntries(), (std::vector<std::string>{"RecvFrom Failed(10038)",
                                                                  "[10038 - WSAENOTSOCK] Socket operation on non-socket(10038)"}));

    // Closing a closed port only clears the flag; the port opens again afterwards.
    PostMessage(hwnd, WM_CLOSE_TRAP_PORT, 0, 0);
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return transport->trapPortOpen(); }));
    sendTo(trapPort, "trap three");
    ASSERT_TRUE(pumpUntil([&] { return library.traps.size() == 2; }));
    EXPECT_EQ(library.traps.back().bytes, "trap three");
}

TEST_F(HelperWindowTest, AnInformsAnswerLeavesFromTheTrapSocket)
{
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return transport->trapPortOpen(); }));
    const transport_test::UdpPeer sender;
    LibraryRequest answer("answer", "127.0.0.1", sender.port());
    answer.record.fromTrapPort = 1;
    LibraryRequest request("request", "127.0.0.1", sender.port());
    PostMessage(hwnd, WM_SEND_REQUEST, 0, reinterpret_cast<LPARAM>(&answer.record));
    PostMessage(hwnd, WM_SEND_REQUEST, 0, reinterpret_cast<LPARAM>(&request.record));
    std::vector<transport_test::UdpPeer::Datagram> received;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto &datagram : sender.receiveWaitingWithSender())
            received.push_back(std::move(datagram));
        return received.size() >= 2;
    }));
    EXPECT_EQ(received[0].payload, "answer");
    EXPECT_EQ(received[0].senderPort, trapPort);
    EXPECT_EQ(received[1].payload, "request");
    EXPECT_EQ(received[1].senderPort, requestPort());
}

TEST_F(HelperWindowTest, ABusyTrapPortIsLoggedAndTheHelperGoesOn)
{
    const transport_test::UdpPeer holder(trapPort);
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return transport->trapPortOpen(); }));
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Binding of Socket Failed(10048)",
                                        "[10048 - WSAEADDRINUSE] Address already in use(10048)"}));

    sendTo(requestPort(), "reply");
    ASSERT_TRUE(pumpUntil([&] { return library.responses.size() == 1; }));
}

TEST_F(HelperWindowTest, ClosingTheWindowTellsTheLibraryOnceAndShutsDown)
{
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(library.closings, 1);
    EXPECT_EQ(transport->requestSocket(), INVALID_SOCKET);
    EXPECT_EQ(transport->trapSocket(), INVALID_SOCKET);
}

TEST_F(HelperWindowTest, AShutDownFromTheLibraryDoesNotTellTheLibrary)
{
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_SHUT_DOWN, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(library.closings, 0);
    EXPECT_EQ(transport->requestSocket(), INVALID_SOCKET);
    EXPECT_EQ(transport->bufferSize(), 0);
}

TEST_F(HelperWindowTest, AStartThatFailsIsLoggedAndNeverRegisters)
{
    struct Case {
        std::string hostAddress;
        bool acceptRegistration;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        // An address that is not this machine's.
        {"192.0.2.1", true,
         {"Binding of Socket Failed(10049)", "[10049 - WSAEADDRNOTAVAIL] Can't assign requested address(10049)"}},
        // The wildcard address is refused.
        {"0.0.0.0", true,
         {"Binding of Socket Failed(10049)", "[10049 - WSAEADDRNOTAVAIL] Can't assign requested address(10049)"}},
        // Another helper already serves the library's hub.
        {"127.0.0.1", false, {"Hub Already Served(0)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hostAddress);
        std::filesystem::remove(directories.logPath());
        writeSettings(c.hostAddress);
        library.acceptRegistration = c.acceptRegistration;
        library.registrations.clear();
        EXPECT_FALSE(startHelper());
        EXPECT_EQ(library.registrations.size(), c.acceptRegistration ? 0u : 1u);
        EXPECT_EQ(directories.logEntries(), c.entries);
        EXPECT_EQ(transport->requestSocket(), INVALID_SOCKET);
        EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET) << "WinSock is released again";
        EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
        DestroyWindow(hwnd);
        serveTransport(nullptr);
        transport.reset();
    }
}

TEST(TransportSettings, AreReadFromTheTransportSectionWithTheStandardTrapPortAsDefault)
{
    const HelperDirectories directories;
    struct Case {
        std::string section;
        std::string hostAddress;
        WORD trapPort;
    };
    const Case cases[] = {
        {"", "", 162},
        {"[Transport]\r\nHostAddress=127.0.0.1\r\nTrapPort=16162\r\n", "127.0.0.1", 16162},
        {"[Transport]\r\nTrapPort=70000\r\n", "", 162},
        {"[Transport]\r\nTrapPort=0\r\n", "", 162},
        {"[Transport]\r\nTrapPort=16x\r\n", "", 162},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        directories.dirs().writeWinFile("KV_WSNMP.INI", c.section);
        const TransportSettings settings = readTransportSettings();
        EXPECT_EQ(settings.hostAddress, c.hostAddress);
        EXPECT_EQ(settings.trapPort, c.trapPort);
    }
}

TEST(ReceiveBufferSize, IsWinSocksLargestDatagramUpTo8192)
{
    struct Case {
        unsigned reported;
        WORD size;
    };
    for (const Case c : {Case{0, 8192}, Case{65467, 8192}, Case{8193, 8192}, Case{8192, 8192}, Case{512, 512}})
        EXPECT_EQ(receiveBufferSize(c.reported), c.size) << c.reported;
}

} // namespace
