// The helper window driven in-process, as the library drives it: requests posted as window
// messages, datagrams over real loopback sockets, the library's side recorded.
#include "transport/helper_window.h"

#include "tests/transport/transport_test_support.h"
#include "tests/transport/udp_peer.h"
#include "transport/helper_messages.h"
#include "transport/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

using namespace kv::wsock;
using transport_test::HelperDirectories;
using transport_test::pumpFor;
using transport_test::pumpUntil;
using namespace std::chrono_literals;

namespace {

// The comparison covers bytes, sender and port together, so whole lists of deliveries can be
// checked in one expectation.
struct Delivery {
    std::string bytes;
    std::string sender;
    UINT port = 0;
    bool operator==(const Delivery &) const = default;
};

// Stands in for the library and records what the transport tells it. The calls arrive while a test
// sends or pumps window messages, so the lists are read after that. The one answer that steers the
// helper is registration, which decides whether a start goes on.
class RecordingLibrary final : public HelperLibrary {
public:
    HelperRegistration registerHelper(HWND helper, UINT sendRequest, UINT openTrapPort, UINT closeTrapPort,
                                      UINT shutDown, UINT hubReport) override
    {
        // The window handle is stored as a number beside the five message numbers, so that a
        // registration can be compared as one row.
        registrations.push_back({helper, sendRequest, openTrapPort, closeTrapPort, shutDown, hubReport});
        return registration;
    }
    void sendComplete(KvSendRequest *request) override
    {
        // Only the pointer is kept, and tests compare it with the address of the record they
        // posted.
        completed.push_back(request);
        // The library may release the record now: scribble over it to show nothing reads it again.
        smiOCTETS *datagram = request->message->datagram;
        // The length stays as it was, so a send made from this memory after the call would show up
        // at the receiver as a row of # signs instead of the payload.
        std::memset(datagram->ptr, '#', datagram->len);
        std::memset(request->address, 0, sizeof request->address);
    }
    void responseReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        // The data is copied with its count, because it need not end in a null and is only lent
        // for the call.
        responses.push_back({std::string(static_cast<const char *>(data), count), sender, port});
    }
    void responseTooBig(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        cutResponses.push_back({std::string(static_cast<const char *>(data), count), sender, port});
    }
    void trapReceived(const void *data, smiUINT32 count, LPCSTR sender, UINT port) override
    {
        traps.push_back({std::string(static_cast<const char *>(data), count), sender, port});
    }
    void helperClosing() override { ++closings; }
    void trapPortStatus(UINT port, UINT error) override { trapPortStatuses.push_back({port, error}); }
    KvHubReport takeHubReport() override
    {
        ++reportsTaken;
        // The report is handed over once and an empty one left in its place, so a second take
        // finds nothing.
        return std::exchange(report, KvHubReport{});
    }

    // Set before startHelper() to make a start fail at registration.
    HelperRegistration registration = HelperRegistration::registered;
    std::vector<std::vector<unsigned>> registrations;
    std::vector<KvSendRequest *> completed;
    std::vector<Delivery> responses;
    std::vector<Delivery> cutResponses;
    std::vector<Delivery> traps;
    int closings = 0;
    std::vector<std::pair<UINT, UINT>> trapPortStatuses;
    KvHubReport report{};
    int reportsTaken = 0;
};

// A send request as the library builds it: record, encoded message, descriptor and bytes.
struct LibraryRequest {
    // The record points to the message, the message to the descriptor and the descriptor to the
    // bytes, all inside this object. It must therefore stay where it is until the helper has
    // handled the posted request; a copy would still point into the original.
    LibraryRequest(const std::string &payload, const char *address, WORD port)
        : bytes(payload.begin(), payload.end())
    {
        octets.len = static_cast<smiUINT32>(bytes.size());
        octets.ptr = bytes.data();
        message.datagram = &octets;
        record.message = &message;
        // The record is zeroed beforehand and the last byte is never written, so the address is
        // terminated even when it is cut.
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
        // The window class is registered once for the whole suite, before any test creates a
        // window of it.
        ASSERT_NE(registerHelperClass(module), 0);
    }

    void SetUp() override
    {
        // A fresh free port for each test keeps tests clear of each other and of a real trap
        // receiver on this machine.
        trapPort = static_cast<WORD>(kvtest::freeUdpPort());
        writeSettings("127.0.0.1");
    }

    void TearDown() override
    {
        // A test may have closed the window already, so the shutdown is sent only when it still
        // exists. The window procedure is then detached from the transport before the transport is
        // destroyed; the other way round it would be left with a dangling pointer.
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
        transport = std::make_unique<Transport>(log, library, readTransportSettings(log).value());
        hwnd = createHelperWindow(module);
        EXPECT_NE(hwnd, 0);
        serveTransport(transport.get());
        return transport->start(hwnd);
    }

    WORD requestPort() const
    {
        // The request socket is bound to port 0, which lets the system choose, so the real port
        // has to be asked for. It comes in network byte order.
        sockaddr_in address{};
        int length = sizeof address;
        EXPECT_EQ(getsockname(transport->requestSocket(), reinterpret_cast<sockaddr *>(&address), &length), 0);
        return ntohs(address.sin_port);
    }

    // The peer lives only for this one datagram. A test that checks the sender's port or waits for
    // an answer has to keep a peer of its own.
    static void sendTo(WORD port, const std::string &payload) { transport_test::UdpPeer().sendTo(port, payload); }

    static HINSTANCE module;
    HelperDirectories directories;
    HelperLog log{module};
    RecordingLibrary library;
    WORD trapPort = 0;
    // Declared after the log and the library it is built on, so that it is destroyed before them.
    std::unique_ptr<Transport> transport;
    HWND hwnd = 0;
};

HINSTANCE HelperWindowTest::module = 0;

TEST_F(HelperWindowTest, StartsOnTheHostAddressAndRegistersOnceWithItsFourMessages)
{
    ASSERT_TRUE(startHelper());
    // Exactly one registration, with the numbers for send request, open trap port, close trap
    // port, shut down and hub report in that order.
    EXPECT_EQ(library.registrations, (std::vector<std::vector<unsigned>>{{hwnd, 1037, 1038, 1039, 1040, 1041}}));

    sockaddr_in address{};
    int length = sizeof address;
    ASSERT_EQ(getsockname(transport->requestSocket(), reinterpret_cast<sockaddr *>(&address), &length), 0);
    EXPECT_STREQ(inet_ntoa(address.sin_addr), "127.0.0.1");
    // Port 0 was asked for, so a nonzero port shows that the bind took place.
    EXPECT_NE(address.sin_port, 0);

    char text[64];
    GetWindowText(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "Kovrane WinSNMP/WinSock Server");
    GetClassName(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "KV_WSOCK");
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(transport->bufferSize(), 8192);
    // Starting binds the request socket only; the trap port waits for its own message.
    EXPECT_FALSE(transport->trapPortOpen());
    EXPECT_FALSE(directories.logExists());
}

// Without a host address, or with a wildcard, both sockets are one dual-stack socket on :: each,
// so that agents and trap senders of both families on every network reach the helper, an IPv4
// one named by its IPv4 address; a given address is bound exactly, an IPv6 one IPv6 only.
TEST_F(HelperWindowTest, BindsBothSocketsDualStackUnlessAnAddressIsGiven)
{
    if (!kvtest::ipv6Loopback())
        GTEST_SKIP() << "no IPv6 on this system's loopback";
    const struct {
        const char *hostAddress;
        const char *bound;
        bool dualStack;
        bool reachedOverIpv4;
        bool reachedOverIpv6;
    } cases[] = {{"", "::", true, true, true},
                 {"0.0.0.0", "::", true, true, true},
                 {"::", "::", true, true, true},
                 {"127.0.0.1", "127.0.0.1", false, true, false},
                 {"::1", "::1", false, false, true},
                 {"[::1]", "::1", false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("HostAddress=") + c.hostAddress);
        writeSettings(c.hostAddress);
        ASSERT_TRUE(startHelper());
        SendMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
        ASSERT_TRUE(transport->trapPortOpen());
        for (const SOCKET socket : {transport->requestSocket(), transport->trapSocket()}) {
            sockaddr_storage address{};
            int length = sizeof address;
            ASSERT_EQ(getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length), 0);
            char text[64] = {};
            if (address.ss_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr, text, sizeof text);
            else
                std::snprintf(text, sizeof text, "%s", inet_ntoa(reinterpret_cast<const sockaddr_in &>(address).sin_addr));
            EXPECT_STREQ(text, c.bound);
            int only = 1;
            length = sizeof only;
            if (address.ss_family == AF_INET6) {
                ASSERT_EQ(getsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char *>(&only), &length), 0);
                EXPECT_EQ(only == 0, c.dualStack);
            }
        }
        // Datagrams from the loopback address of each family: each reaches the trap socket when
        // its family is served, named as its family writes it.
        if (c.reachedOverIpv4)
            sendTo(trapPort, "four");
        if (c.reachedOverIpv6)
            transport_test::UdpPeer(transport_test::UdpPeer::Family::Ipv6).sendTo(trapPort, "six");
        const std::size_t expected = (c.reachedOverIpv4 ? 1u : 0u) + (c.reachedOverIpv6 ? 1u : 0u);
        ASSERT_TRUE(pumpUntil([&] { return library.traps.size() == expected; }));
        std::set<std::string> senders;
        for (const auto &trap : library.traps)
            senders.insert(trap.sender);
        std::set<std::string> wanted;
        if (c.reachedOverIpv4)
            wanted.insert("127.0.0.1");
        if (c.reachedOverIpv6)
            wanted.insert("::1");
        EXPECT_EQ(senders, wanted);
        SendMessage(hwnd, WM_SHUT_DOWN, 0, 0);
        serveTransport(nullptr);
        transport.reset();
        library.traps.clear();
    }
}

// A trap port held by another program is tried again while it is wanted; the library hears of
// the first failure and of the change, and the log holds the first failure only.
TEST_F(HelperWindowTest, ATrapPortInUseIsTriedAgainUntilItOpensAndTheLibraryHearsOfIt)
{
    ASSERT_TRUE(startHelper());
    // The peer binds the port first, so the helper's own bind fails with address in use.
    auto holder = std::make_unique<transport_test::UdpPeer>(trapPort);
    SendMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    EXPECT_FALSE(transport->trapPortOpen());
    EXPECT_EQ(library.trapPortStatuses, (std::vector<std::pair<UINT, UINT>>{{trapPort, WSAEADDRINUSE}}));
    const auto logged = directories.logEntries();
    pumpFor(std::chrono::milliseconds(Transport::kTrapPortRetryMs * 2 + 500)); // two retries, still held
    EXPECT_EQ(directories.logEntries(), logged) << "a retry logs nothing";
    EXPECT_EQ(library.trapPortStatuses.size(), 1u);

    holder.reset();
    // Three retry periods leave room for a release that comes just after an attempt.
    ASSERT_TRUE(pumpUntil([&] { return transport->trapPortOpen(); }, std::chrono::milliseconds(Transport::kTrapPortRetryMs * 3)));
    // Error 0 reports that the port is open now.
    EXPECT_EQ(library.trapPortStatuses.back(), (std::pair<UINT, UINT>{trapPort, 0}));
    sendTo(trapPort, "trap");
    ASSERT_TRUE(pumpUntil([&] { return !library.traps.empty(); }));

    // Closed, the port is not tried again.
    SendMessage(hwnd, WM_CLOSE_TRAP_PORT, 0, 0);
    // This bind also needs the helper to have let go of the port. With the port held again, the
    // open below fails and the close must cancel the retry that the failure set up.
    const transport_test::UdpPeer again(trapPort);
    SendMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    SendMessage(hwnd, WM_CLOSE_TRAP_PORT, 0, 0);
    // Counted after both messages, so the failed open is included and only a later retry could
    // change the number.
    const auto statuses = library.trapPortStatuses.size();
    pumpFor(std::chrono::milliseconds(Transport::kTrapPortRetryMs + 500));
    EXPECT_EQ(library.trapPortStatuses.size(), statuses);
}

TEST_F(HelperWindowTest, SendRequestsLeaveInArrivalOrderFromCopiesMadeBeforeTheRecordIsReturned)
{
    ASSERT_TRUE(startHelper());
    const transport_test::UdpPeer agent;

    LibraryRequest first("first", "127.0.0.1", agent.port());
    LibraryRequest second("second", "127.0.0.1", agent.port());
    LibraryRequest third("third", "127.0.0.1", agent.port());
    // Only the address of the record travels in the message, so the three requests have to live
    // until they have been completed.
    for (LibraryRequest *request : {&first, &second, &third})
        PostMessage(hwnd, WM_SEND_REQUEST, 0, reinterpret_cast<LPARAM>(&request->record));

    std::vector<std::string> received;
    // The datagrams may arrive spread over several calls, so they are gathered until all three are
    // there.
    ASSERT_TRUE(pumpUntil([&] {
        for (std::string &payload : agent.receiveWaiting())
            received.push_back(std::move(payload));
        return received.size() >= 3;
    }));
    // The recording library overwrites each payload on completion, so intact texts show that the
    // helper sent its own copies.
    EXPECT_EQ(received, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(library.completed, (std::vector<KvSendRequest *>{&first.record, &second.record, &third.record}));
    // Nothing is left waiting once the datagrams have gone out.
    EXPECT_EQ(transport->queue().size(), 0u);
    EXPECT_FALSE(directories.logExists());
}

TEST_F(HelperWindowTest, RepliesGoToTheLibraryAndAnOversizeOneIsLoggedAndHandedOnCut)
{
    ASSERT_TRUE(startHelper());
    const transport_test::UdpPeer agent;
    // The oversize datagram goes first: once the short reply has been delivered, the helper has
    // dealt with both, and has not stopped at the first.
    agent.sendTo(requestPort(), std::string(9000, 'x'));
    agent.sendTo(requestPort(), "reply");
    ASSERT_TRUE(pumpUntil([&] { return !library.responses.empty(); }));
    EXPECT_EQ(library.responses, (std::vector<Delivery>{{"reply", "127.0.0.1", agent.port()}}));
    // What the 8192-byte receive buffer holds of it.
    EXPECT_EQ(library.cutResponses, (std::vector<Delivery>{{std::string(8192, 'x'), "127.0.0.1", agent.port()}}));
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"RecvFrom Failed(10040)", "[10040 - WSAEMSGSIZE] Message too long(10040)"}));
}

TEST_F(HelperWindowTest, AFullDiskIsSaidOnStandardErrorAndTheHelperGoesOnServing)
{
    // A small filesystem of its own for the helper's directory; only where the test may mount.
    const auto full = directories.dirs().work() / "full";
    std::filesystem::create_directory(full);
    // Mounting needs rights that many environments do not give, so the test is skipped there
    // instead of failing.
    if (kvtest::runCommand({"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", full.string()}).status != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        std::filesystem::path work, mounted;
        // The process has to leave the directory before the unmount, since a filesystem that holds
        // the working directory is busy. A destructor does this on an early return from a failed
        // assertion too.
        ~Unmount()
        {
            std::filesystem::current_path(work);
            kvtest::runCommand({"umount", mounted.string()});
        }
    } unmount{directories.dirs().work(), full};
    // The log belongs to the working directory, so this puts it on the small filesystem.
    std::filesystem::current_path(full);
    {
        std::ofstream filler(full / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The flush brings the lack of space to light; it sets the stream's error state, and the
        // next write then ends the loop. The stream is closed before the helper starts.
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    ASSERT_TRUE(startHelper());
    const transport_test::UdpPeer agent;
    testing::internal::CaptureStderr();
    // 9000 bytes exceed the receive buffer, which makes the helper log an error while the disk is
    // full. The short reply after it shows that the failed log write did not stop the receiving.
    agent.sendTo(requestPort(), std::string(9000, 'x')); // an entry for the log
    agent.sendTo(requestPort(), "reply");
    const bool served = pumpUntil([&] { return library.responses.size() == 1; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(served) << "the helper goes on serving";
    EXPECT_NE(said.find("KV_WSOCK: cannot write " + (full / "KV_WSOCK.LOG").string() + " (No space left on device)"),
              std::string::npos)
        << said;

    // Removing the filler frees the space, and the next oversize datagram makes the log try again
    // and report its recovery.
    std::filesystem::remove(full / "filler");
    testing::internal::CaptureStderr();
    agent.sendTo(requestPort(), std::string(9000, 'y'));
    agent.sendTo(requestPort(), "reply");
    pumpUntil([&] { return library.responses.size() == 2; });
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is written again"), std::string::npos);

    // The unmount happens at the end of this body, before TearDown, so the helper is shut down
    // here while its directory still exists.
    SendMessage(hwnd, WM_SHUT_DOWN, 0, 0);
}

TEST_F(HelperWindowTest, TrapsReachTheLibraryOnlyWhileTheTrapPortIsOpen)
{
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    // The second open must do nothing, as the port is already open or about to be.
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return transport->trapPortOpen(); }));
    // The wait above can end before the second message has been handled; this gives it time to
    // leave a trace in the log.
    pumpFor(50ms);
    const auto opened = directories.logEntries();
    ASSERT_EQ(opened.size(), 1u) << "a second open would have failed to bind the port again";
    EXPECT_TRUE(opened[0].starts_with("Trap Socket Receive Buffer(")) << opened[0];
    // The text before the number, with its opening parenthesis, is 27 characters long, and the
    // conversion stops at the closing one. At least 1048576 bytes are expected.
    EXPECT_GE(std::stoi(opened[0].substr(27)), 1 << 20) << "a large buffer for bursts of traps";
    // Removed so that the next check of the log sees only what happens after the port was opened.
    std::filesystem::remove(directories.logPath());

    const transport_test::UdpPeer source;
    source.sendTo(trapPort, "trap one");
    ASSERT_TRUE(pumpUntil([&] { return !library.traps.empty(); }));
    EXPECT_EQ(library.traps, (std::vector<Delivery>{{"trap one", "127.0.0.1", source.port()}}));
    EXPECT_TRUE(library.responses.empty());

    PostMessage(hwnd, WM_CLOSE_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !transport->trapPortOpen(); }));
    EXPECT_EQ(transport->trapSocket(), INVALID_SOCKET);
    sendTo(trapPort, "trap two");
    // Leaves time for a wrong delivery; the count below would otherwise hold simply because
    // nothing had been handled yet.
    pumpFor(200ms);
    EXPECT_EQ(library.traps.size(), 1u);

    // A trap notification still queued when the port closed finds no socket.
    PostMessage(hwnd, WM_TRAP_SOCKET_EVENT, 0, WSAMAKESELECTREPLY(FD_READ, 0));
    pumpFor(50ms);
    // The read is attempted on the invalid socket and fails with a logged error; the helper
    // carries on, as the reopening below shows.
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
    // This flag picks the trap socket for the send. In the plain request it stays 0 from
    // initialization, which picks the request socket.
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
    // The sender port seen by the peer tells which of the two sockets a datagram left from.
    EXPECT_EQ(received[0].senderPort, trapPort);
    EXPECT_EQ(received[1].payload, "request");
    EXPECT_EQ(received[1].senderPort, requestPort());
}

TEST_F(HelperWindowTest, ABusyTrapPortIsLoggedNotOpenAndBoundAtTheNextRequest)
{
    // The port is taken before the helper starts, yet the start succeeds, because the trap port is
    // bound only on request.
    auto holder = std::make_unique<transport_test::UdpPeer>(trapPort);
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return directories.logExists(); }));
    // Pumps on after the first log entry, so that further entries would be caught by the exact
    // comparison below.
    pumpFor(50ms);
    EXPECT_FALSE(transport->trapPortOpen());
    EXPECT_EQ(transport->trapSocket(), INVALID_SOCKET);
    // The failure with the socket and port it concerns, and no receive buffer of a socket
    // that receives nothing.
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Binding of Socket Failed(10048)",
                                        "[10048 - WSAEADDRINUSE] Address already in use(10048)",
                                        "Socket Not Bound: trap socket, address 127.0.0.1, port " +
                                            std::to_string(trapPort) + "(10048)"}));

    // A failed trap port leaves the request socket working.
    sendTo(requestPort(), "reply");
    ASSERT_TRUE(pumpUntil([&] { return library.responses.size() == 1; })) << "the helper goes on";

    holder.reset();
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return transport->trapPortOpen(); })) << "the bind is tried again";
    EXPECT_TRUE(directories.logEntries().back().starts_with("Trap Socket Receive Buffer("))
        << "the buffer is said once the port is open";
    sendTo(trapPort, "trap");
    ASSERT_TRUE(pumpUntil([&] { return library.traps.size() == 1; }));
}

TEST_F(HelperWindowTest, ClosingTheWindowTellsTheLibraryOnceAndShutsDown)
{
    ASSERT_TRUE(startHelper());
    // The trap port is opened too, so that closing has two sockets to release.
    PostMessage(hwnd, WM_OPEN_TRAP_PORT, 0, 0);
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    // The window disappears at the end of the shutdown, so the checks below see its final state.
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(hwnd); }));
    // The user closed the window, which the library cannot know by itself, so it is told, and only
    // once although the close leads on to the shutdown.
    EXPECT_EQ(library.closings, 1);
    EXPECT_EQ(transport->requestSocket(), INVALID_SOCKET);
    EXPECT_EQ(transport->trapSocket(), INVALID_SOCKET);
}

TEST_F(HelperWindowTest, AShutDownFromTheLibraryDoesNotTellTheLibrary)
{
    ASSERT_TRUE(startHelper());
    PostMessage(hwnd, WM_SHUT_DOWN, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(hwnd); }));
    // Here the library asked for the shutdown itself, so there is no closing call back to it.
    EXPECT_EQ(library.closings, 0);
    EXPECT_EQ(transport->requestSocket(), INVALID_SOCKET);
    // A size of 0 shows that the receive buffer has been released.
    EXPECT_EQ(transport->bufferSize(), 0);
}

TEST_F(HelperWindowTest, AStartThatFailsIsLoggedAndNeverRegisters)
{
    const std::string database = kv::kernel::profilePath("KV_WSNMP.INI");
    // The registration is the answer the library would give. The first two cases fail before it is
    // asked, so their value has no effect.
    struct Case {
        std::string hostAddress;
        HelperRegistration registration;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        // An address that is not this machine's: the socket, address and port are named.
        {.hostAddress = "192.0.2.1",
         .registration = HelperRegistration::registered,
         .entries = {"Binding of Socket Failed(10049)",
                     "[10049 - WSAEADDRNOTAVAIL] Can't assign requested address(10049)",
                     "Socket Not Bound: request socket, address 192.0.2.1, port 0(10049)"}},
        // A name that does not resolve (refused before any name server is asked): the file and
        // the value are named.
        {.hostAddress = "bad..host",
         .registration = HelperRegistration::registered,
         .entries = {"Gethostbyname Failed(11001)", "[11001 - WSAHOST_NOT_FOUND] Host not found(11001)",
                     "Host Address Not Resolved: " + database + " [Transport] HostAddress=bad..host(0)"}},
        // Another helper already serves the library's hub: no fault, this one ends.
        {.hostAddress = "127.0.0.1",
         .registration = HelperRegistration::anotherHelperServes,
         .entries = {"Another Helper Serves The Hub, This One Ends(0)"}},
        {.hostAddress = "127.0.0.1",
         .registration = HelperRegistration::hubUnavailable,
         .entries = {"Hub Not Started, No Private Runtime Folder Or Socket(0)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hostAddress);
        std::filesystem::remove(directories.logPath());
        writeSettings(c.hostAddress);
        library.registration = c.registration;
        library.registrations.clear();
        // Only the loopback address gets through resolving and binding, so only there is the
        // library asked to register the helper.
        const bool bindsAndResolves = c.hostAddress == "127.0.0.1";
        EXPECT_FALSE(startHelper());
        EXPECT_EQ(library.registrations.size(), bindsAndResolves ? 1u : 0u);
        EXPECT_EQ(directories.logEntries(), c.entries);
        EXPECT_EQ(transport->requestSocket(), INVALID_SOCKET);
        // With each successful startup of WinSock matched by a cleanup, a new socket cannot be
        // made. The reason is read directly afterwards, before another call can replace it.
        EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET) << "WinSock is released again";
        EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
        // The failed start has left its window behind; it is destroyed before the transport is
        // detached and freed, so that the next case starts afresh.
        DestroyWindow(hwnd);
        serveTransport(nullptr);
        transport.reset();
    }
}

TEST(TransportSettings, AreReadFromTheTransportSectionAndEachUnusableValueIsLogged)
{
    transport_test::ensureApplication();
    const HelperDirectories directories;
    HelperLog log{transport_test::helperModule()};
    const std::string database = kv::kernel::profilePath("KV_WSNMP.INI");
    struct Case {
        std::string section;
        std::string hostAddress;
        WORD trapPort;
        std::uint64_t maxLogSize;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"", "", 162, HelperLog::kDefaultSizeLimit, {}},
        {"[Transport]\r\nHostAddress=127.0.0.1\r\nTrapPort=16162\r\nMaxLogSize=4096\r\n", "127.0.0.1", 16162, 4096, {}},
        {"[Transport]\r\nTrapPort=70000\r\n", "", 162, HelperLog::kDefaultSizeLimit,
         {"Setting Not Usable, Default Taken: " + database + " [Transport] TrapPort=70000(0)"}},
        {"[Transport]\r\nTrapPort=0\r\n", "", 162, HelperLog::kDefaultSizeLimit,
         {"Setting Not Usable, Default Taken: " + database + " [Transport] TrapPort=0(0)"}},
        {"[Transport]\r\nTrapPort=16x\r\nMaxLogSize=-5\r\n", "", 162, HelperLog::kDefaultSizeLimit,
         {"Setting Not Usable, Default Taken: " + database + " [Transport] TrapPort=16x(0)",
          "Setting Not Usable, Default Taken: " + database + " [Transport] MaxLogSize=-5(0)"}},
        // Control bytes spoil only the line they are in, as for every program of the kit.
        {std::string("\x1b[2J\r\n[Transport]\r\nHostAddress=127.0.0.1\r\nTrapPort=16162\r\n\0\x01\x02junk", 65),
         "127.0.0.1", 16162, HelperLog::kDefaultSizeLimit, {}},
        {"[Other]\r\nName=a\x0b" "b\r\n[Transport]\r\nTrapPort=16\x1b" "162\r\nHostAddress=127.0.0.1\r\n", "127.0.0.1",
         162, HelperLog::kDefaultSizeLimit,
         {"Setting Not Usable, Default Taken: " + database + " [Transport] TrapPort=16\\x1b" "162(0)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        std::filesystem::remove(directories.logPath());
        directories.dirs().writeWinFile("KV_WSNMP.INI", c.section);
        const std::optional<TransportSettings> settings = readTransportSettings(log);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->hostAddress, c.hostAddress);
        EXPECT_EQ(settings->trapPort, c.trapPort);
        EXPECT_EQ(settings->maxLogSize, c.maxLogSize);
        EXPECT_EQ(directories.logEntries(), c.logged);
    }

    // A HostAddress that control characters may hide gives no settings: every address would be
    // taken in its place.
    for (const std::string &unclear : {std::string("\x1b[Transport]\r\nHostAddress=127.0.0.1\r\n"),
                                       std::string("[Transport]\r\nHost\x7f" "Address=127.0.0.1\r\n"),
                                       std::string("[Transport]\r\nHostAddress=127.0.0.1\x0b\r\n")}) {
        SCOPED_TRACE(unclear);
        std::filesystem::remove(directories.logPath());
        directories.dirs().writeWinFile("KV_WSNMP.INI", unclear);
        EXPECT_FALSE(readTransportSettings(log));
        EXPECT_EQ(directories.logEntries(),
                  (std::vector<std::string>{"Host Address Unclear, No Socket Opened: " + database +
                                            ": control characters in the [Transport] header or the HostAddress line(0)"}));
    }

    // A database that cannot be read at all gives no settings: the helper opens no socket.
    std::filesystem::remove(database);
    std::filesystem::create_directory(database);
    std::filesystem::remove(directories.logPath());
    EXPECT_FALSE(readTransportSettings(log));
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Local Database Not Readable, No Socket Opened: " + database + ": a directory(0)"}));
}

TEST(ReceiveBufferSize, IsWinSocksLargestDatagramUpTo8192)
{
    struct Case {
        unsigned reported;
        WORD size;
    };
    // A reported 0 gives the full 8192 bytes, while 65467 and 8193 are cut to it. At 8192 the
    // limit is met exactly, and the smaller 512 is taken as it is.
    for (const Case c : {Case{0, 8192}, Case{65467, 8192}, Case{8193, 8192}, Case{8192, 8192}, Case{512, 512}})
        EXPECT_EQ(receiveBufferSize(c.reported), c.size) << c.reported;
}

} // namespace
