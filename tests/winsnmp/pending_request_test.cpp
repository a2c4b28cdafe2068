// Retransmission and reply matching, against a UDP socket of the test standing in for an
// agent so that it can stay silent, answer late, answer twice or answer from elsewhere.
#include "platform/winsnmp/ber.h"
#include "platform/winsnmp/delivery.h"
#include "platform/winsnmp/entity_address.h"
#include "platform/winsnmp/pending_requests.h"

#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

using namespace winsnmp_test;

namespace {

// Binds one IPv4 address for the life of the object. Port 0 lets the system choose a free port,
// which port() then reports for the entries in the database file.
class UdpEndpoint {
public:
    explicit UdpEndpoint(const char *address, int port = 0)
    {
        // Non-blocking, because the tests call read() inside a pump condition until it returns
        // nothing. A blocking receive would stop the message loop that sends and retransmits.
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address, &local.sin_addr);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
        // The port chosen by bind is known only to the system until getsockname writes it back, in
        // network byte order.
        socklen_t length = sizeof local;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~UdpEndpoint() { close(fd_); }
    int port() const { return port_; }

    // One datagram if one is waiting; remembers its sender.
    std::optional<std::vector<std::uint8_t>> read()
    {
        // Larger than any UDP payload over IPv4, so a datagram is never cut short before it is
        // decoded or compared.
        std::vector<std::uint8_t> buffer(65536);
        socklen_t length = sizeof peer_;
        const ssize_t count = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&peer_), &length);
        // A failed receive, including one that would block, reads as nothing waiting. An empty
        // datagram is different: it gives an empty vector.
        if (count < 0)
            return std::nullopt;
        buffer.resize(static_cast<std::size_t>(count));
        return buffer;
    }
    void sendTo(const sockaddr_in &peer, const std::vector<std::uint8_t> &bytes)
    {
        // The assertion returns from this method only. The calling test runs on, and fails at the
        // end or at its next wait for a reply.
        ASSERT_EQ(sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&peer), sizeof peer),
                  static_cast<ssize_t>(bytes.size()));
    }
    const sockaddr_in &lastPeer() const { return peer_; }

private:
    int fd_ = -1;
    int port_ = 0;
    sockaddr_in peer_{};
};

// The answer an agent would give to a request datagram.
std::vector<std::uint8_t> answerTo(const std::vector<std::uint8_t> &request)
{
    // The reply starts as a copy of the request, so version, community, binding names and the
    // request id on the wire stay the same. Only the PDU type and the values change, which is what
    // lets the library match it to the pending request.
    auto decoded = kv::snmp::decode(request.data(), request.size());
    EXPECT_TRUE(decoded.message);
    kv::snmp::Message reply = *decoded.message;
    reply.pdu.type = SNMP_PDU_RESPONSE;
    for (auto &binding : reply.pdu.bindings) {
        binding.value.syntax = SNMP_SYNTAX_INT;
        binding.value.integer = 42;
    }
    return kv::snmp::encode(reply);
}

// Starts a library whose entries all lead to the one agent socket and differ in time-out and retry
// count. Nothing answers on its own: a test reads the datagrams, then decides what to send back,
// from which socket and when.
class PendingRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The third field is the time-out in hundredths of a second and the fourth the retry
        // count. So fake waits 300 ms and retries twice, silent never retries, absurd waits 50 ms,
        // and heldup waits 100 ms and retries three times.
        dirs_.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(),
                                                        "[Entities]\nfake=127.0.0.1," + std::to_string(agent_.port()) +
                                                            ",30,2\nsilent=127.0.0.1," + std::to_string(agent_.port()) +
                                                            ",30,0\nabsurd=127.0.0.1," + std::to_string(agent_.port()) +
                                                            ",5,4294967295,v1\nheldup=127.0.0.1," +
                                                            std::to_string(agent_.port()) + ",10,3\n[Contexts]\nc=public\n"));
        library_.emplace(dirs_);
    }

    // The datagrams that reach the agent within the time, with their arrival times.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::vector<std::uint8_t>>>
    collect(std::chrono::milliseconds duration)
    {
        std::vector<std::pair<std::chrono::steady_clock::time_point, std::vector<std::uint8_t>>> seen;
        pumpUntil(
            [&] {
                // Drains everything waiting on each pass, then returns false so that the pump runs
                // for the whole duration. The times are those of reading, which can be a little
                // later than the arrival.
                while (auto datagram = agent_.read())
                    seen.emplace_back(std::chrono::steady_clock::now(), std::move(*datagram));
                return false;
            },
            duration);
        return seen;
    }

    // The order matters. The agent has its port before SetUp writes the entries, and the library,
    // which keeps a reference to the directories, is declared last and so destroyed first.
    kvtest::TestDirs dirs_;
    UdpEndpoint agent_{"127.0.0.1"};
    std::optional<LibrarySession> library_;
};

// The same with the helper on its default dual-stack socket: an IPv4 agent's reply reaches it
// from the agent's IPv4-mapped address.
class DualStackPendingRequest : public PendingRequest {
protected:
    void SetUp() override
    {
        dirs_.writeWinFile("KV_WSNMP.INI", "[Transport]\nTrapPort=" + std::to_string(kvtest::freeUdpPort()) +
                                               "\n[Entities]\nsilent=127.0.0.1," + std::to_string(agent_.port()) +
                                               ",30,0\n[Contexts]\nc=public\n");
        library_.emplace(dirs_);
    }
};

} // namespace

TEST_F(DualStackPendingRequest, TheAgentsMappedAddressIsTheAgentAndAnotherAddressIsNot)
{
    ASSERT_TRUE(sendRequest(library_->session(), "silent", "c", SNMP_PDU_GET, 7, {"1.3.6.1.2.1.1.5.0"}));
    const auto seen = collect(300ms);
    ASSERT_EQ(seen.size(), 1u);
    const sockaddr_in helper = agent_.lastPeer();
    UdpEndpoint impostor("127.0.0.2");
    impostor.sendTo(helper, answerTo(seen[0].second));
    pumpFor(500ms);
    EXPECT_EQ(library_->notifications(), 0);
    agent_.sendTo(helper, answerTo(seen[0].second));
    ASSERT_TRUE(library_->waitNotifications(1)) << "the reply from ::ffff:127.0.0.1 is the agent's";
    const auto reply = receive(library_->session());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requestId, 7);
}

TEST_F(PendingRequest, RetransmittedAtTheTimeoutAsOftenAsTheRetryCount)
{
    ASSERT_TRUE(sendRequest(library_->session(), "fake", "c", SNMP_PDU_GET, 555, {"1.3.6.1.2.1.1.5.0"}));
    // With two retries at 300 ms the sends fall at about 0, 300 and 600 ms. Waiting 1500 ms leaves
    // room for a fourth to show itself if the count were not kept.
    const auto seen = collect(1500ms);
    ASSERT_EQ(seen.size(), 3u) << "the request and two retransmissions";
    EXPECT_EQ(seen[1].second, seen[0].second) << "the same datagram, with the same request id";
    EXPECT_EQ(seen[2].second, seen[0].second);
    // The lower bound is 50 ms under the time-out, because each time is taken when the datagram is
    // read: a late reading of one makes the gap to the next look shorter.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].first - seen[i - 1].first, 250ms);
    const auto wire = kv::snmp::peekRequestId(seen[0].second.data(), seen[0].second.size());
    ASSERT_TRUE(wire);
    EXPECT_NE(*wire, 555) << "the wire carries this copy's own id";

    // An answer after the last retransmission is still delivered, with the program's id.
    const sockaddr_in helper = agent_.lastPeer();
    agent_.sendTo(helper, answerTo(seen[0].second));
    ASSERT_TRUE(library_->waitNotifications(1));
    const auto reply = receive(library_->session());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requestId, 555);
    EXPECT_EQ(reply->bindings.at(0).text, "42");

    // A duplicate of the answer finds nothing pending.
    agent_.sendTo(helper, answerTo(seen[0].second));
    // Long enough for a wrong second notification to arrive. Checking at once would pass whether
    // or not the duplicate was delivered.
    pumpFor(500ms);
    EXPECT_EQ(library_->notifications(), 1);
    EXPECT_FALSE(receive(library_->session()));
}

TEST_F(PendingRequest, AnAbsurdRetryCountIsClampedToTenAndSaidOnce)
{
    // The capture spans both sends, so a message repeated for the second request would make the
    // comparison fail.
    testing::internal::CaptureStderr();
    for (int request = 0; request < 2; ++request)
        ASSERT_TRUE(sendRequest(library_->session(), "absurd", "c", SNMP_PDU_GET, 1, {"1.3.6.1.2.1.1.5.0"}));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string(program_invocation_short_name) +
                        ": Entities entry absurd asks for 4294967295 retries; 10 are used\n")
        << "one line for the entry, however often it is used";
    // At 50 ms each request is sent again ten times at most, all within 550 ms of its first send
    // (a loop held up under load may leave out the last ones).
    const auto seen = collect(2000ms).size();
    // Two requests of one send and ten retransmissions each make at most 22 datagrams. The lower
    // bound of 6 means at least four retransmissions, so clamping must not turn into no retries.
    EXPECT_LE(seen, 2u * (1 + kv::winsnmp::kMaxRetries));
    EXPECT_GE(seen, 6u) << "retransmitted all the same";
}

TEST_F(PendingRequest, NoRetransmissionComesLaterThanItsTimeAfterTheFirstSend)
{
    // Three retransmissions at 100 ms are due within 400 ms of the first send; a loop held up
    // beyond that sends none of them late.
    ASSERT_TRUE(sendRequest(library_->session(), "heldup", "c", SNMP_PDU_GET, 1, {"1.3.6.1.2.1.1.5.0"}));
    // Sleeping does not pump messages, so nothing is retransmitted meanwhile. At 600 ms the 400 ms
    // window has passed, and the pumping that follows may find only the first datagram, already
    // waiting in the socket.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(collect(1000ms).size(), 1u);
}

TEST_F(PendingRequest, PastTheBoundTowardOneAgentTheOldestRequestIsGivenUp)
{
    // One request more than the bound, with ids counted from 1, so exactly one has to give way and
    // it can be told by its id.
    constexpr int kRequests = static_cast<int>(kv::winsnmp::PendingRequests::kMaxPerAgent) + 1;
    for (int id = 1; id <= kRequests; ++id)
        ASSERT_TRUE(sendRequest(library_->session(), "silent", "c", SNMP_PDU_GET, id, {"1.3.6.1.2.1.1.5.0"}));
    std::vector<std::vector<std::uint8_t>> seen;
    pumpUntil(
        [&] {
            while (auto datagram = agent_.read())
                seen.push_back(std::move(*datagram));
            return seen.size() == kRequests;
        },
        3s);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRequests)) << "every request is sent";
    const sockaddr_in helper = agent_.lastPeer();
    const auto dropped = kv::winsnmp::dropCounts().replies;
    // Loopback keeps the order of sending, so the first datagram belongs to id 1, the second to id
    // 2 and the last to the newest. Id 1 was given up and its answer counts as dropped; id 2 is
    // now the oldest still pending and must get its answer, as must the newest.
    agent_.sendTo(helper, answerTo(seen.front()));
    agent_.sendTo(helper, answerTo(seen[1]));
    agent_.sendTo(helper, answerTo(seen.back()));
    ASSERT_TRUE(library_->waitNotifications(2));
    // Pumping on after the second notification gives a third, wrong one the time to appear before
    // the count is checked.
    pumpFor(300ms);
    EXPECT_EQ(library_->notifications(), 2);
    EXPECT_EQ(kv::winsnmp::dropCounts().replies, dropped + 1) << "the oldest was given up";
    std::set<smiINT32> ids;
    // Receives until nothing is waiting. The set makes the check independent of the order in which
    // the two replies come.
    while (const auto reply = receive(library_->session()))
        ids.insert(reply->requestId);
    EXPECT_EQ(ids, (std::set<smiINT32>{2, kRequests}));
}

TEST_F(PendingRequest, RetransmitModeOffSendsOnce)
{
    // The entry used here asks for two retries, which would arrive by about 600 ms, so a single
    // datagram after 1000 ms shows that the mode overrides the entry.
    ASSERT_EQ(SnmpSetRetransmitMode(SNMPAPI_OFF), SNMPAPI_SUCCESS);
    ASSERT_TRUE(sendRequest(library_->session(), "fake", "c", SNMP_PDU_GET, 1, {"1.3.6.1.2.1.1.5.0"}));
    EXPECT_EQ(collect(1000ms).size(), 1u);
}

TEST_F(PendingRequest, AnswerFromAnotherAddressIsNotTheReply)
{
    ASSERT_TRUE(sendRequest(library_->session(), "silent", "c", SNMP_PDU_GET, 7, {"1.3.6.1.2.1.1.5.0"}));
    const auto seen = collect(300ms);
    ASSERT_EQ(seen.size(), 1u);
    const sockaddr_in helper = agent_.lastPeer();
    // The answer is right in every byte, and only its source address differs. The silent entry has
    // no retries, so exactly one request is on the wire and nothing else can disturb the count.
    UdpEndpoint impostor("127.0.0.2");
    impostor.sendTo(helper, answerTo(seen[0].second));
    pumpFor(500ms);
    EXPECT_EQ(library_->notifications(), 0);
    agent_.sendTo(helper, answerTo(seen[0].second));
    EXPECT_TRUE(library_->waitNotifications(1)) << "the request stays pending for the real agent";
}

TEST_F(PendingRequest, AnswerFromAnotherPortOfTheAgentIsDroppedAndCounted)
{
    ASSERT_TRUE(sendRequest(library_->session(), "silent", "c", SNMP_PDU_GET, 7, {"1.3.6.1.2.1.1.5.0"}));
    const auto seen = collect(300ms);
    ASSERT_EQ(seen.size(), 1u);
    const sockaddr_in helper = agent_.lastPeer();
    auto forged = kv::snmp::decode(answerTo(seen[0].second).data(), answerTo(seen[0].second).size()).message;
    ASSERT_TRUE(forged);
    // The changed value tells the two replies apart: if the forged one were delivered, the text
    // read at the end would be 666 and not 42.
    forged->pdu.bindings.at(0).value.integer = 666;
    UdpEndpoint neighbour("127.0.0.1");
    // Read before sending, since the counter may already hold drops from earlier tests in the same
    // process. Only the increase by one is checked.
    const auto dropped = kv::winsnmp::droppedDatagrams();
    neighbour.sendTo(helper, kv::snmp::encode(*forged));
    ASSERT_TRUE(pumpUntil([&] { return kv::winsnmp::droppedDatagrams() == dropped + 1; }, 2s))
        << "the forged reply is dropped and counted";
    EXPECT_EQ(library_->notifications(), 0);

    agent_.sendTo(helper, answerTo(seen[0].second));
    ASSERT_TRUE(library_->waitNotifications(1)) << "the genuine reply that follows is delivered";
    const auto reply = receive(library_->session());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requestId, 7);
    EXPECT_EQ(reply->bindings.at(0).text, "42");
}

TEST(WireRequestIds, DifferBetweenRunsAreUniqueWithinOneAndShareNoBit)
{
    // Each run has its own directories, so its own helper and hub: ids that only counted up
    // from a fixed start would be the same in both.
    constexpr std::size_t kRequests = 200;
    std::vector<std::vector<std::int32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        kvtest::TestDirs dirs;
        UdpEndpoint agent("127.0.0.1");
        dirs.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), "[Entities]\nsilent=127.0.0.1," +
                                                                                  std::to_string(agent.port()) +
                                                                                  ",30,0\n[Contexts]\nc=public\n"));
        LibrarySession library(dirs);
        std::vector<std::int32_t> ids;
        for (std::size_t request = 0; request < kRequests; ++request) {
            ASSERT_TRUE(sendRequest(library.session(), "silent", "c", SNMP_PDU_GET, 1, {"1.3.6.1.2.1.1.5.0"}));
            // Reading between the sends keeps datagrams from piling up in the socket, where a full
            // buffer would lose some. One without a readable id is stored as 0 and fails the later
            // check for positive ids.
            while (auto datagram = agent.read())
                ids.push_back(kv::snmp::peekRequestId(datagram->data(), datagram->size()).value_or(0));
        }
        pumpUntil(
            [&] {
                while (auto datagram = agent.read())
                    ids.push_back(kv::snmp::peekRequestId(datagram->data(), datagram->size()).value_or(0));
                return ids.size() == kRequests;
            },
            5s);
        ASSERT_EQ(ids.size(), kRequests);
        EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "each pending id is its own";
        for (const std::int32_t id : ids)
            EXPECT_GT(id, 0);
        // A bit that every id of a program shares would tell an agent part of the ids the
        // program sends to others.
        std::uint32_t ones = 0;
        // One word gathers the bits seen as 1, the other those seen as 0, and a bit set in both
        // has varied. Ids 5 and 2 vary in all of the low three bits; 5 and 4 share the bit worth 4
        // and the one worth 2, leaving only the lowest. The mask leaves out the sign bit, which is
        // 0 in each positive id.
        std::uint32_t zeros = 0;
        for (const std::int32_t id : ids) {
            ones |= static_cast<std::uint32_t>(id);
            zeros |= ~static_cast<std::uint32_t>(id);
        }
        EXPECT_EQ(ones & zeros & 0x7FFFFFFFu, 0x7FFFFFFFu) << "each of the 31 bits is seen both ways";
        runs.push_back(ids);
    }
    EXPECT_NE(runs[0], runs[1]);
    // Counts neighbours that differ by exactly one. A few may do so by chance, hence the small
    // allowance, while ids that counted up would give 199.
    int consecutive = 0;
    for (std::size_t i = 1; i < runs[0].size(); ++i)
        consecutive += runs[0][i] == runs[0][i - 1] + 1;
    EXPECT_LT(consecutive, 3) << "ids that count up can be guessed from one of them";
}

TEST_F(PendingRequest, ReplyInAnotherVersionIsDroppedAndCounted)
{
    ASSERT_TRUE(sendRequest(library_->session(), "silent", "c", SNMP_PDU_GET, 7, {"1.3.6.1.2.1.1.5.0"}));
    const auto seen = collect(300ms);
    ASSERT_EQ(seen.size(), 1u);
    const sockaddr_in helper = agent_.lastPeer();
    const auto answer = answerTo(seen[0].second);
    auto v2c = kv::snmp::decode(answer.data(), answer.size()).message;
    ASSERT_TRUE(v2c);
    // Makes sure of the premise: the silent entry names no version and its request goes out as
    // SNMPv1. Otherwise the changed reply below could be in the right version after all.
    ASSERT_EQ(v2c->version, kv::snmp::Version::V1);
    v2c->version = kv::snmp::Version::V2c;
    const auto dropped = kv::winsnmp::dropCounts().replies;
    agent_.sendTo(helper, kv::snmp::encode(*v2c));
    ASSERT_TRUE(pumpUntil([&] { return kv::winsnmp::dropCounts().replies == dropped + 1; }, 2s))
        << "a v2c reply to a v1 request is dropped and counted";
    EXPECT_EQ(library_->notifications(), 0);

    agent_.sendTo(helper, answer);
    ASSERT_TRUE(library_->waitNotifications(1)) << "the request stays pending for its reply in its own version";
    const auto reply = receive(library_->session());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requestId, 7);
}

TEST_F(PendingRequest, ClosedSessionGetsNothing)
{
    ASSERT_TRUE(sendRequest(library_->session(), "silent", "c", SNMP_PDU_GET, 7, {"1.3.6.1.2.1.1.5.0"}));
    const auto seen = collect(300ms);
    ASSERT_EQ(seen.size(), 1u);
    const sockaddr_in helper = agent_.lastPeer();
    // The second session shares the window and the notification message, so a notification meant
    // for either would be counted. It also shows that the late answer is not handed to another
    // open session of the same program.
    const HSNMP_SESSION other = SnmpOpen(library_->window(), kNotification);
    ASSERT_EQ(SnmpClose(library_->session()), SNMPAPI_SUCCESS);
    agent_.sendTo(helper, answerTo(seen[0].second));
    pumpFor(500ms);
    EXPECT_EQ(library_->notifications(), 0);
    EXPECT_FALSE(receive(other));
    SnmpClose(other);
}
