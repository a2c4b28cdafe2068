#include "transport/send_queue.h"

#include "tests/transport/transport_test_support.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

using namespace kv::wsock;
using transport_test::HelperDirectories;

namespace {

// "a.b.c.d:port" for an IPv4 socket address, "[v6]:port" for an IPv6 one.
std::string destinationText(const sockaddr *to, int toLength)
{
    if (toLength == static_cast<int>(sizeof(sockaddr_in6))) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(to);
        char text[64] = {};
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    const auto *in = reinterpret_cast<const sockaddr_in *>(to);
    return std::string(inet_ntoa(in->sin_addr)) + ":" + std::to_string(ntohs(in->sin_port));
}

// A send queue whose sends are scripted: each send takes the next scripted error (none left:
// success) and is recorded as "payload>address:port".
class SendQueueTest : public testing::Test {
protected:
    void SetUp() override { transport_test::ensureApplication(); }

    void append(const std::string &payload, const char *address = "127.0.0.1", WORD port = 161)
    {
        // ASSERT_TRUE leaves only this helper when it fails; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(queue.append(payload.data(), static_cast<WORD>(payload.size()), address, port));
    }

    HelperDirectories directories;
    HelperLog log{transport_test::helperModule()};
    std::deque<int> scriptedErrors;
    std::vector<std::string> attempts;
    int nextTurns = 0;
    SendQueue queue{
        log,
        [this](const std::uint8_t *data, int length, const sockaddr *to, int toLength, bool fromTrapSocket) {
            attempts.push_back(std::string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length)) +
                               ">" + destinationText(to, toLength) + (fromTrapSocket ? " from the trap socket" : ""));
            if (!scriptedErrors.empty()) {
                const int error = scriptedErrors.front();
                scriptedErrors.pop_front();
                WSASetLastError(error);
                return SOCKET_ERROR;
            }
            return length;
        },
        [this] { ++nextTurns; }};
};

TEST_F(SendQueueTest, EntriesWaitingForTheSocketLeaveInArrivalOrder)
{
    for (const int error : {WSAEWOULDBLOCK, WSAEINPROGRESS}) {
        SCOPED_TRACE(error);
        // Both rounds share one queue and one log file. Removing the log and resetting the records
        // lets each round check only its own results, and the round ends with the queue empty and
        // writable for the next.
        std::filesystem::remove(directories.logPath());
        attempts.clear();
        nextTurns = 0;
        scriptedErrors = {error};

        append("first", "127.0.0.1", 16161);
        queue.sendWhenWritable(); // would block: the entry stays
        EXPECT_FALSE(queue.writable());
        EXPECT_TRUE(queue.pending());
        append("second", "127.0.0.2", 16162);
        queue.sendWhenWritable(); // not writable: waits for FD_WRITE
        EXPECT_EQ(attempts.size(), 1u);

        queue.socketWritable(); // FD_WRITE from WinSock
        // A single FD_WRITE sends only the head of the queue and then asks for another turn, since
        // one entry is still waiting.
        EXPECT_EQ(nextTurns, 1) << "the second entry goes out on a later turn";
        queue.socketWritable(); // the FD_WRITE the queue posted to itself
        // "first" appears twice because the blocked attempt was recorded too; the retry keeps it
        // ahead of "second".
        EXPECT_EQ(attempts, (std::vector<std::string>{"first>127.0.0.1:16161", "first>127.0.0.1:16161",
                                                      "second>127.0.0.2:16162"}));
        EXPECT_EQ(queue.size(), 0u);
        EXPECT_FALSE(queue.pending());
        EXPECT_TRUE(queue.writable());
        const std::string text = error == WSAEWOULDBLOCK ? "[10035 - WSAEWOULDBLOCK] Operation would block(10035)"
                                                         : "[10036 - WSAEINPROGRESS] Operation now in progress(10036)";
        EXPECT_EQ(directories.logEntries(),
                  (std::vector<std::string>{"SendTo Failed(" + std::to_string(error) + ")", text}));
    }
}

TEST_F(SendQueueTest, AFailedSendIsLoggedAndDroppedAndTheNextEntryAttempted)
{
    append("first");
    append("second");
    scriptedErrors = {WSAENETUNREACH};
    // Unlike a send that would block, this error removes the entry: the queue goes from two
    // entries to one and asks for a turn to send the other.
    EXPECT_EQ(queue.sendHead(), SOCKET_ERROR);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue.pending());
    EXPECT_EQ(nextTurns, 1);
    EXPECT_TRUE(queue.writable()) << "only a send that would block clears the writable flag";

    queue.socketWritable();
    EXPECT_EQ(attempts, (std::vector<std::string>{"first>127.0.0.1:161", "second>127.0.0.1:161"}));
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"SendTo Failed(10051)", "[10051 - WSAENETUNREACH] Network is unreachable(10051)"}));
}

TEST_F(SendQueueTest, ADestinationThatIsNoUsableAddressIsDropped)
{
    // The broadcast address is well-formed, but its 32 bits are all ones, the same value as
    // INADDR_NONE, so it cannot be told from text that fails to convert.
    for (const char *address : {"255.255.255.255", "agent.example", ""}) {
        SCOPED_TRACE(address);
        std::filesystem::remove(directories.logPath());
        append("trap", address);
        append("next");
        queue.sendHead();
        EXPECT_EQ(queue.size(), 1u) << "the rejected entry is dropped, the next one stays";
        EXPECT_EQ(directories.logEntries(),
                  (std::vector<std::string>{"Send Request Resulted in INADDR_NONE(10039)",
                                            "[10039 - WSAEDESTADDRREQ] Destination address required(10039)"}));
        // Sends "next", so the following round starts with an empty queue.
        queue.sendHead();
    }
    // No "trap" entry appears: a rejected destination never reaches the send callback.
    EXPECT_EQ(attempts, (std::vector<std::string>{"next>127.0.0.1:161", "next>127.0.0.1:161", "next>127.0.0.1:161"}));
}

TEST_F(SendQueueTest, SendingFromAnEmptyQueueWritesOneLine)
{
    EXPECT_EQ(queue.sendHead(), SOCKET_ERROR);
    EXPECT_EQ(directories.logEntries(), (std::vector<std::string>{"Send Request On An Empty Queue(0)"}));
    EXPECT_FALSE(queue.pending());
    EXPECT_EQ(nextTurns, 0);
}

TEST_F(SendQueueTest, AZeroLengthEntryIsLoggedAndDroppedUnsent)
{
    // append accepts a null pointer with length zero; the entry is refused only when its turn to
    // be sent comes.
    ASSERT_TRUE(queue.append(nullptr, 0, "127.0.0.1", 161));
    queue.sendWhenWritable();
    EXPECT_TRUE(attempts.empty());
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(directories.logEntries(), (std::vector<std::string>{"Existing Queue Entry of Zero Size(0)"}));
}

// IPv6 sockets reach an IPv4 agent at its IPv4-mapped address and an IPv6 one at its own;
// IPv4 sockets (a system without IPv6) cannot reach an IPv6 agent, which is said and dropped.
TEST_F(SendQueueTest, DestinationsOfBothFamilies)
{
    const struct {
        bool ipv6Sockets;
        const char *address;
        const char *sent; // empty: dropped
        const char *logged;
    } cases[] = {
        {true, "127.0.0.1", "x>[::ffff:127.0.0.1]:161", ""},
        {true, "2001:DB8:0::7", "x>[2001:db8::7]:161", ""},
        {true, "::ffff:10.1.2.3", "x>[::ffff:10.1.2.3]:161", ""},
        {false, "127.0.0.1", "x>127.0.0.1:161", ""},
        {false, "2001:db8::7", "", "SendTo Failed(10047)"},
        {true, "2001:db8::7::1", "", "Send Request Resulted in INADDR_NONE(10039)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        std::filesystem::remove(directories.logPath());
        attempts.clear();
        queue.setIpv6Sockets(c.ipv6Sockets);
        append("x", c.address);
        queue.sendHead();
        EXPECT_EQ(attempts, *c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
        EXPECT_EQ(queue.size(), 0u);
        if (*c.logged)
            EXPECT_EQ(directories.logEntries().front(), c.logged);
        else
            EXPECT_FALSE(directories.logExists());
    }
}

} // namespace
