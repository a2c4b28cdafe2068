// The scripted test agent itself: it answers as scripted, to the port the request came from,
// records what it received, and can reorder, duplicate, delay or drop its replies.
#include "tests/client/kv_driver.h"
#include "tests/client/scripted_agent.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace kvtest;
namespace snmp = kv::snmp;

// A bare UDP client on loopback that sends get requests and collects whatever comes back.
class RawClient {
public:
    // The socket is never bound explicitly: the kernel gives it a port at the first send and it
    // keeps that port until closed, so every reply meant for this client arrives on the one
    // descriptor.
    explicit RawClient(int agentPort)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        agent_.sin_family = AF_INET;
        agent_.sin_port = htons(static_cast<std::uint16_t>(agentPort));
        agent_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~RawClient() { ::close(fd_); }

    // Returns without waiting for an answer, so several requests can be outstanding at once; the
    // replies queue in the socket until replies() reads them.
    void sendGet(std::int32_t requestId)
    {
        snmp::Message message;
        message.community = {'p', 'u', 'b'};
        message.pdu.type = snmp::pdu_type::Get;
        message.pdu.requestId = requestId;
        message.pdu.bindings = {binding("1.3.6.1.2.1.1.5.0", nullValue())};
        const auto bytes = snmp::encode(message);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&agent_), sizeof agent_);
    }

    // Request ids of the replies that arrive within the time, in arrival order.
    std::vector<std::int32_t> replyIds(std::chrono::milliseconds within)
    {
        std::vector<std::int32_t> ids;
        for (const snmp::Message &reply : replies(within))
            ids.push_back(reply.pdu.requestId);
        return ids;
    }

    // The replies that arrive within the time, decoded, in arrival order.
    std::vector<snmp::Message> replies(std::chrono::milliseconds within)
    {
        std::vector<snmp::Message> ids;
        // One fixed deadline on the monotonic clock, so that an arriving datagram does not restart
        // the wait: with 300 ms given and a reply after 120 ms, the next poll gets at most 180 ms.
        // The call therefore lasts the whole time even when replies come early, which lets a test
        // notice an unwanted extra one.
        const auto end = std::chrono::steady_clock::now() + within;
        while (true) {
            // The cast truncates, so less than a millisecond left counts as 0 and ends the loop.
            // The check below also keeps a negative time-out from poll, which would wait without
            // limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return ids;
            pollfd fd{.fd = fd_, .events = POLLIN, .revents = 0};
            // Both a time-out (0) and an error (negative) end the collection with what has arrived
            // so far.
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return ids;
            std::uint8_t buffer[2048];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            const auto decoded = snmp::decode(buffer, static_cast<std::size_t>(got));
            // A datagram that does not decode is skipped without a trace, so the counts checked by
            // the tests cover decodable replies only.
            if (decoded.message)
                ids.push_back(*decoded.message);
        }
    }

private:
    int fd_ = -1;
    sockaddr_in agent_{};
};

TEST(ScriptedAgent, AnswersAsScriptedAndRecordsTheRequestDecoded)
{
    ScriptedAgent agent;
    agent.script({answer({binding("1.3.6.1.2.1.1.5.0", octetValue("scripted-name"))}), errorReply(2, 1)});
    const std::string target = agent.address() + ":" + std::to_string(agent.port());

    // No retries (-r 0), so each command sends a single request and uses up a single script entry;
    // a resend would upset the count of two below.
    const auto first = runCommand({"snmpget", "-v1", "-c", "sesame", "-r", "0", "-t", "2", "-Oqv", target,
                                   "1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "\"scripted-name\"");
    const auto second = runCommand({"snmpget", "-v2c", "-c", "public", "-r", "0", "-t", "2", target,
                                    "1.3.6.1.2.1.1.6.0"});
    EXPECT_NE(second.status, 0); // noSuchName

    const auto requests = agent.requests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_TRUE(requests[0].message);
    EXPECT_EQ(requests[0].message->version, snmp::Version::V1);
    EXPECT_EQ(std::string(requests[0].message->community.begin(), requests[0].message->community.end()), "sesame");
    EXPECT_EQ(requests[0].message->pdu.type, snmp::pdu_type::Get);
    ASSERT_EQ(requests[0].message->pdu.bindings.size(), 1u);
    EXPECT_EQ(dottedOid(requests[0].message->pdu.bindings[0].name), "1.3.6.1.2.1.1.5.0");
    // A get request carries Null in place of a value.
    EXPECT_EQ(requests[0].message->pdu.bindings[0].value.syntax, snmp::syntax::Null);
    ASSERT_TRUE(requests[1].message);
    EXPECT_EQ(requests[1].message->version, snmp::Version::V2c);
    // The reply may reach snmpget before the agent has counted it.
    EXPECT_TRUE(waitUntil([&] { return agent.datagramsSent() == 2; }, 2s));
}

TEST(ScriptedAgent, HoldsReordersDuplicatesDelaysAndStaysSilent)
{
    ScriptedAgent agent;
    // One entry per request, used in order: ids 1 and 2 are held, 3 releases them, 4 is answered
    // twice, 5 late and 6 not at all.
    agent.script({AgentReply{.hold = true}, AgentReply{.hold = true}, AgentReply{.releaseHeld = true},
                  AgentReply{.copies = 2}, AgentReply{.delay = std::chrono::milliseconds(400)}, silence()});
    RawClient client(agent.port());

    for (std::int32_t id = 1; id <= 3; ++id)
        client.sendGet(id);
    // The releasing request is answered first, then the held ones, newest first.
    EXPECT_EQ(client.replyIds(300ms), (std::vector<std::int32_t>{3, 2, 1}));

    client.sendGet(4);
    EXPECT_EQ(client.replyIds(300ms), (std::vector<std::int32_t>{4, 4}));

    client.sendGet(5);
    // The 400 ms delay outlasts this 200 ms window and ends inside the next, which covers roughly
    // 200 to 800 ms after the send.
    EXPECT_TRUE(client.replyIds(200ms).empty());
    EXPECT_EQ(client.replyIds(600ms), (std::vector<std::int32_t>{5}));

    client.sendGet(6);
    EXPECT_TRUE(client.replyIds(300ms).empty());
    // The unanswered request is recorded too.
    EXPECT_EQ(agent.requests().size(), 6u);
}

TEST(ScriptedAgent, AnotherPduTypeAndTheRequestsBindingsEchoed)
{
    ScriptedAgent agent;
    // No bindings are given here, so the reply should carry those of the request, as compared at
    // the end.
    agent.otherwise(AgentReply{.pduType = snmp::pdu_type::Set});
    RawClient client(agent.port());
    client.sendGet(77);
    const auto replies = client.replies(500ms);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].pdu.type, snmp::pdu_type::Set);
    EXPECT_EQ(replies[0].pdu.requestId, 77);
    EXPECT_EQ(replies[0].pdu.bindings, agent.requests().at(0).message->pdu.bindings);
}

} // namespace
