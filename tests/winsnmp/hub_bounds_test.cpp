// What the hub does not let pass, and what the helper's log says of it: datagrams at the trap
// port that are no trap, connections that never speak, and programs that fall behind.
#include "platform/winsnmp/ber.h"
#include "platform/winsnmp/hub_client.h"
#include "platform/winsnmp/hub_paths.h"

#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <random>
#include <regex>
#include <set>
#include <thread>

using namespace winsnmp_test;

namespace {

// The helper's log entries (date and time left off); the helper runs in the Windows directory.
std::vector<std::string> helperLog(const kvtest::TestDirs &dirs)
{
    std::ifstream file(dirs.windir() / "KV_WSOCK.LOG", std::ios::binary);
    std::vector<std::string> entries;
    for (std::string line; std::getline(file, line);)
        if (line.size() > 18)
            entries.push_back(line.substr(18, line.find('\r') - 18));
    return entries;
}

std::vector<std::string> entriesStartingWith(const kvtest::TestDirs &dirs, const std::string &start)
{
    std::vector<std::string> found;
    for (const std::string &entry : helperLog(dirs))
        if (entry.starts_with(start))
            found.push_back(entry);
    return found;
}

// An SNMPv2c trap whose last binding carries `padding` bytes.
std::vector<std::uint8_t> v2Trap(std::uint32_t number, std::size_t padding = 0)
{
    kv::snmp::Message message;
    message.version = kv::snmp::Version::V2c;
    message.community = {'p', 'u', 'b', 'l', 'i', 'c'};
    message.pdu.type = SNMP_PDU_TRAP;
    message.pdu.requestId = static_cast<std::int32_t>(number);
    kv::snmp::VarBind upTime{{1, 3, 6, 1, 2, 1, 1, 3, 0}, {}};
    upTime.value.syntax = SNMP_SYNTAX_TIMETICKS;
    upTime.value.unsignedValue = number;
    kv::snmp::VarBind trapOid{{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}, {}};
    trapOid.value.syntax = SNMP_SYNTAX_OID;
    trapOid.value.oid = {1, 3, 6, 1, 4, 1, 999, 0, 5};
    message.pdu.bindings = {upTime, trapOid};
    if (padding > 0) {
        kv::snmp::VarBind text{{1, 3, 6, 1, 4, 1, 999, 2}, {}};
        text.value.syntax = SNMP_SYNTAX_OCTETS;
        text.value.bytes.assign(padding, 'x');
        message.pdu.bindings.push_back(text);
    }
    return kv::snmp::encode(message);
}

class UdpSender {
public:
    explicit UdpSender(int port) : fd_(socket(AF_INET, SOCK_DGRAM, 0))
    {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(static_cast<std::uint16_t>(port));
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~UdpSender() { close(fd_); }
    void send(const std::vector<std::uint8_t> &bytes) const
    {
        ASSERT_EQ(sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to_), sizeof to_),
                  static_cast<ssize_t>(bytes.size()));
    }

private:
    int fd_;
    sockaddr_in to_{};
};

// A connection to the hub made by hand, that sends only what the test says and reads nothing.
class RawHubConnection {
public:
    RawHubConnection()
    {
        const auto directory = kv::winsnmp::hubDirectory();
        EXPECT_TRUE(directory);
        const std::string path = kv::winsnmp::hubSocketPath(directory.value_or(""));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        const int small = 4096;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << std::strerror(errno);
    }
    ~RawHubConnection() { close(fd_); }

    // The frame's bytes as they go.
    void sendFrame(kv::winsnmp::hub::FrameType type, const std::vector<std::uint8_t> &body) const
    {
        const auto length = static_cast<std::uint32_t>(body.size() + 1);
        std::vector<std::uint8_t> bytes(sizeof length);
        std::memcpy(bytes.data(), &length, sizeof length);
        bytes.push_back(static_cast<std::uint8_t>(type));
        bytes.insert(bytes.end(), body.begin(), body.end());
        EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // The first frame of a library copy of this protocol version.
    void hello() const
    {
        sendFrame(kv::winsnmp::hub::FrameType::Hello, kv::winsnmp::hub::greetingBody({}));
    }
    void askForTraps() const
    {
        hello();
        sendFrame(kv::winsnmp::hub::FrameType::TrapInterest, {1});
    }
    int fd() const { return fd_; }
    // What came on the connection, read until it ends or the time is up.
    struct Taken {
        std::optional<kv::winsnmp::hub::Greeting> welcome;
        int traps = 0;
        std::uint64_t lost = 0; // the counts of TrapsLost frames
        std::vector<std::int32_t> ids; // of Ids frames
        bool ended = false;
    };
    Taken take(std::chrono::milliseconds timeout)
    {
        using kv::winsnmp::hub::FrameType;
        Taken taken;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::uint8_t> buffer(1 << 16);
        while (std::chrono::steady_clock::now() < deadline && !taken.ended) {
            const ssize_t count = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (count > 0)
                reader_.append(buffer.data(), static_cast<std::size_t>(count));
            else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                taken.ended = true;
            else
                std::this_thread::sleep_for(10ms);
            while (const auto frame = reader_.next()) {
                if (frame->type == FrameType::Welcome)
                    taken.welcome = kv::winsnmp::hub::parseGreetingBody(frame->body);
                else if (frame->type == FrameType::Trap)
                    ++taken.traps;
                else if (frame->type == FrameType::TrapsLost && frame->body.size() == 4)
                    taken.lost += frame->body[0] | frame->body[1] << 8 | frame->body[2] << 16 | frame->body[3] << 24;
                else if (frame->type == FrameType::Ids)
                    for (const std::int32_t id : kv::winsnmp::hub::parseIdsBody(frame->body).value_or(std::vector<std::int32_t>{}))
                        taken.ids.push_back(id);
            }
        }
        return taken;
    }
    // Whether the hub has closed its end, without reading what waits.
    bool closedByHub() const
    {
        pollfd entry{fd_, POLLRDHUP, 0};
        return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP)) != 0;
    }
    // Whether the hub has ended the connection: reads what is there up to its end.
    bool endedByHub(std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<char> buffer(1 << 20);
        while (std::chrono::steady_clock::now() < deadline) {
            const ssize_t count = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
            if (count < 0)
                std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    int fd_ = -1;
    kv::winsnmp::hub::FrameReader reader_;
};

class HubBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        dirs_.writeWinFile("KV_WSNMP.INI", databaseText(trapPort_, ""));
        library_.emplace(dirs_);
        ASSERT_EQ(SnmpRegister(library_->session(), 0, 0, 0, nullptr, SNMPAPI_ON), SNMPAPI_SUCCESS);
        // The trap port opens shortly after the registration.
        for (int attempt = 0; attempt < 20 && library_->notifications() == 0; ++attempt) {
            sender_.send(v2Trap(0));
            library_->waitNotifications(1, 200ms);
        }
        ASSERT_GE(library_->notifications(), 1);
        pumpFor(200ms);
        while (receive(library_->session())) {
        }
        baseline_ = library_->notifications();
    }

    int trapPort_ = kvtest::freeUdpPort();
    kvtest::TestDirs dirs_;
    std::optional<LibrarySession> library_;
    UdpSender sender_{trapPort_};
    int baseline_ = 0;
};

} // namespace

TEST_F(HubBounds, MalformedDatagramsAreSummedInTheLogAndEveryTrapAmongThemArrives)
{
    std::mt19937 random(7);
    const auto good = v2Trap(1);
    int malformed = 0;
    for (int i = 0; i < 600; ++i) {
        if (i % 6 == 0) {
            sender_.send(v2Trap(100 + i));
            continue;
        }
        std::vector<std::uint8_t> bad;
        switch (i % 5) {
        case 0: bad.assign(good.begin(), good.begin() + good.size() / 2); break; // truncated
        case 1: bad = good; bad[4] = 7; break;                                    // version 7
        case 2: bad = good; bad[13] = 0xA0; break; // the PDU tag after "public": a get on the trap port
        case 3: bad = {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x01}; break; // huge length
        default: bad.resize(1 + random() % 200); for (auto &byte : bad) byte = static_cast<std::uint8_t>(random());
        }
        sender_.send(bad);
        ++malformed;
    }
    ASSERT_TRUE(library_->waitNotifications(baseline_ + 100, 10s)) << "every valid trap arrives";
    std::set<smiINT32> ids;
    while (const auto trap = receive(library_->session()))
        ids.insert(trap->requestId);
    EXPECT_EQ(ids.size(), 100u);

    // The summary comes a second after the first drop; the burst may fall into two.
    static const std::regex summary(R"(Hub Dropped: (\d+) at the trap port that are no trap in the last \d+ s\((\d+)\))");
    int summed = 0;
    ASSERT_TRUE(kvtest::waitUntil(
        [&] {
            summed = 0;
            for (const std::string &entry : entriesStartingWith(dirs_, "Hub Dropped")) {
                std::smatch match;
                if (std::regex_match(entry, match, summary))
                    summed += std::stoi(match[1]);
                else
                    ADD_FAILURE() << entry;
            }
            return summed >= malformed;
        },
        5s));
    EXPECT_EQ(summed, malformed);
}

TEST_F(HubBounds, AConnectionThatNeverSpeaksIsClosed)
{
    RawHubConnection silent;
    EXPECT_TRUE(silent.endedByHub(8s)) << "closed within a few seconds";
    ASSERT_TRUE(kvtest::waitUntil([&] { return !entriesStartingWith(dirs_, "Hub Closed").empty(); }, 3s));
    EXPECT_EQ(entriesStartingWith(dirs_, "Hub Closed"),
              (std::vector<std::string>{"Hub Closed Connections That Sent Nothing(1)"}));
    // The library's own connection sent its first frame at once and stays.
    sender_.send(v2Trap(5));
    EXPECT_TRUE(library_->waitNotifications(baseline_ + 1));
}

TEST_F(HubBounds, ProgramsThatFallBehindLoseTheirOldestTrapsAndAreCutOffOnlyOnceTheyReadNothing)
{
    struct Case {
        const char *what;
        int stalled; // programs that ask for traps and never read them
        int traps;   // of about 7.8 KB each
    };
    const Case cases[] = {
        // one program past its own bound of 16 MB
        {"one far behind", 1, 2300},
        // four programs each below their own bound, together past the hub's 48 MB
        {"four together", 4, 1800},
    };
    std::vector<std::unique_ptr<RawHubConnection>> stalled;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dirs_.windir() / "KV_WSOCK.LOG");
        stalled.clear();
        for (int i = 0; i < c.stalled; ++i) {
            stalled.push_back(std::make_unique<RawHubConnection>());
            stalled.back()->askForTraps();
        }
        pumpFor(200ms);
        int received = 0;
        for (int i = 0; i < c.traps; ++i) {
            sender_.send(v2Trap(1000 + i, 7800));
            if (i % 20 == 19) {
                pumpFor(5ms);
                while (receive(library_->session()))
                    ++received;
            }
        }
        pumpUntil(
            [&] {
                while (receive(library_->session()))
                    ++received;
                return received == c.traps;
            },
            20s);
        EXPECT_EQ(received, c.traps) << "the program that reads gets every trap";

        // The helper sums drops at most once a minute: the first case's summary is the one seen.
        static const std::regex summary(R"(Hub Dropped: (\d+) traps for programs that fell behind in the last \d+ s\((\d+)\))");
        long lost = 0;
        if (&c == &cases[0]) {
            ASSERT_TRUE(kvtest::waitUntil(
                [&] {
                    lost = 0;
                    for (const std::string &entry : entriesStartingWith(dirs_, "Hub Dropped")) {
                        std::smatch match;
                        if (std::regex_match(entry, match, summary))
                            lost += std::stol(match[1]);
                    }
                    return lost > 0;
                },
                5s))
                << "the traps dropped for those behind are counted";
        }
        EXPECT_TRUE(entriesStartingWith(dirs_, "Hub Cut Off").empty()) << "no one is cut off for falling behind";
        for (const auto &connection : stalled)
            EXPECT_FALSE(connection->closedByHub());
    }

    // Those that read nothing at all for ten seconds are let go.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !entriesStartingWith(dirs_, "Hub Cut Off").empty(); }, 15s));
    int ended = 0;
    for (const auto &connection : stalled)
        ended += connection->closedByHub();
    EXPECT_EQ(ended, 4);
}

TEST_F(HubBounds, AFloodOfOversizeDatagramsLeavesAFewLinesAndSummariesAndEveryTrapArrives)
{
    constexpr int kFlood = 500000;
    constexpr int kBetweenTraps = 250;
    const std::vector<std::uint8_t> oversize(9000, 0x30); // more than the helper's 8192-byte buffer
    const auto start = std::chrono::steady_clock::now();
    int traps = 0;
    for (int sent = 0; sent < kFlood; ++sent) {
        sender_.send(oversize);
        if (sent % kBetweenTraps == kBetweenTraps - 1) {
            // Each trap queues behind the datagrams before it: once it is here, so are they.
            sender_.send(v2Trap(static_cast<std::uint32_t>(10 + traps)));
            ++traps;
            ASSERT_TRUE(library_->waitNotifications(baseline_ + traps)) << "trap " << traps << " is lost";
            while (receive(library_->session())) {
            }
        }
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);

    // Each second of the flood writes at most a few entries; the summaries count the rest.
    static const std::regex summary(R"(RecvFrom Failed: (\d+) more in the last (\d+) s\(10040\))");
    long accounted = 0;
    ASSERT_TRUE(kvtest::waitUntil(
        [&] {
            accounted = 0;
            for (const std::string &entry : helperLog(dirs_)) {
                std::smatch match;
                if (entry == "RecvFrom Failed(10040)")
                    ++accounted;
                else if (std::regex_match(entry, match, summary))
                    accounted += std::stol(match[1]);
            }
            return accounted >= kFlood;
        },
        5s))
        << accounted;
    EXPECT_EQ(accounted, kFlood);
    const auto entries = helperLog(dirs_);
    EXPECT_LE(entries.size(), static_cast<std::size_t>((seconds.count() + 2) * 2 * 4 + 10)) << "a few lines a second";
    EXPECT_LT(std::filesystem::file_size(dirs_.windir() / "KV_WSOCK.LOG"), 64u * 1024);
}

TEST_F(HubBounds, WhatAProgramDropsIsCountedInTheHelpersSummary)
{
    // A notification with no binding passes the hub and is dropped by the program.
    auto empty = kv::snmp::decode(v2Trap(9).data(), v2Trap(9).size()).message;
    ASSERT_TRUE(empty);
    empty->pdu.bindings.clear();
    sender_.send(kv::snmp::encode(*empty));

    // A reply from another port than its request went to is routed to the program and dropped
    // there, as is a reply that answers nothing the program has pending.
    const int agent = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(agent, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    socklen_t length = sizeof local;
    getsockname(agent, reinterpret_cast<sockaddr *>(&local), &length);
    ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
    ASSERT_TRUE(sendRequest(library_->session(), "127.0.0.1:" + std::to_string(ntohs(local.sin_port)), "public",
                            SNMP_PDU_GET, 5, {"1.3.6.1.2.1.1.5.0"}));
    std::vector<std::uint8_t> request(65536);
    sockaddr_in helper{};
    ssize_t received = -1;
    pumpUntil(
        [&] {
            length = sizeof helper;
            received = recvfrom(agent, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&helper), &length);
            return received > 0;
        },
        3s);
    close(agent);
    ASSERT_GT(received, 0);
    auto reply = kv::snmp::decode(request.data(), static_cast<std::size_t>(received)).message;
    ASSERT_TRUE(reply);
    reply->pdu.type = SNMP_PDU_RESPONSE;
    const int elsewhere = socket(AF_INET, SOCK_DGRAM, 0);
    const auto bytes = kv::snmp::encode(*reply);
    ASSERT_EQ(sendto(elsewhere, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&helper), sizeof helper),
              static_cast<ssize_t>(bytes.size()));
    close(elsewhere);

    // The program reports its drops from its event loop.
    ASSERT_TRUE(pumpUntil([&] { return !entriesStartingWith(dirs_, "Hub Dropped").empty(); }, 5s));
    EXPECT_EQ(entriesStartingWith(dirs_, "Hub Dropped"),
              (std::vector<std::string>{"Hub Dropped: 1 replies that programs dropped, 1 notifications that programs "
                                        "dropped in the last 1 s(2)"}));
    EXPECT_EQ(library_->notifications(), baseline_);
}

TEST(HubDescriptors, AtItsDescriptorLimitTheHelperRestsAndANewProgramIsWelcomedWithinASecond)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' type checks need descriptors of their own: in a helper out of them they
    // report objects anywhere as of no valid type, whatever the code does.
    GTEST_SKIP() << "a sanitized helper cannot run out of descriptors";
#endif
    // A helper started with both descriptor limits at 1,024; this test holds more than that.
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max < 2048)
        GTEST_SKIP() << "this test needs 2,048 descriptors of its own; the hard limit is " << own.rlim_max;
    own.rlim_cur = own.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    kvtest::TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), ""));
    kvtest::startProcess({"/usr/bin/prlimit", "--nofile=1024:1024", kvtest::programPath("kv_wsock")},
                         kvtest::baseEnvironment(dirs), dirs.windir());
    ASSERT_TRUE(kvtest::waitUntil([&] { return servingHelperPid(dirs) > 0; }, 10s));
    LibrarySession library(dirs); // a program that keeps the helper
    const int helper = servingHelperPid(dirs);
    ASSERT_GT(helper, 0);

    const std::string path = kv::winsnmp::hubSocketPath(kv::winsnmp::hubDirectory().value_or(""));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const auto connectSilently = [&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            close(fd);
            return -1;
        }
        return fd;
    };
    std::vector<int> silent;
    for (int i = 0; i < 1300; ++i) {
        if (const int fd = connectSilently(); fd >= 0)
            silent.push_back(fd);
        else
            std::this_thread::sleep_for(1ms); // the helper's queue of connections is full
    }
    pumpFor(300ms);

    const auto cpuTicks = [helper] {
        std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::vector<std::string> values((std::istream_iterator<std::string>(fields)), {});
        return values.size() > 12 ? std::stol(values[11]) + std::stol(values[12]) : 0L;
    };
    const long before = cpuTicks();
    pumpFor(2s);
    const double share = static_cast<double>(cpuTicks() - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / 2.0;
    EXPECT_LT(share, 0.3) << "the helper must not spin at its limit";

    const int fresh = connectSilently();
    ASSERT_GE(fresh, 0);
    pollfd entry{fresh, POLLIN, 0};
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(poll(&entry, 1, 1000), 1) << "no welcome within a second";
    std::uint8_t head[5] = {};
    ASSERT_EQ(recv(fresh, head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
    EXPECT_EQ(head[4], 0x81) << "the welcome";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    close(fresh);
    for (const int fd : silent)
        close(fd);
    EXPECT_TRUE(processAlive(helper));
}

// A receiver cut off for its backlog is known by its token: when it comes back it is told every
// trap it lost, those that waited for it and those that came while it was away; one that does
// not come back within a minute is counted in the helper's summary.
TEST_F(HubBounds, TrapsLostByACutOffReceiverAreToldWhenItComesBackAndCountedWhenItDoesNot)
{
    using kv::winsnmp::hub::FrameType;
    RawHubConnection returning;
    RawHubConnection gone;
    for (RawHubConnection *connection : {&returning, &gone})
        connection->askForTraps();
    pumpFor(200ms);
    const auto drainOwn = [&] {
        while (receive(library_->session())) {
        }
    };
    constexpr int kBefore = 100; // of about 7.8 KB each: more than the connections take
    constexpr int kWhileAway = 50;
    for (int i = 0; i < kBefore; ++i) {
        sender_.send(v2Trap(2000 + i, 7800));
        if (i % 20 == 19)
            pumpFor(5ms);
        drainOwn();
    }
    ASSERT_TRUE(pumpUntil(
        [&] {
            drainOwn();
            return returning.closedByHub() && gone.closedByHub();
        },
        20s))
        << "both are cut off after ten seconds of reading nothing";
    for (int i = 0; i < kWhileAway; ++i)
        sender_.send(v2Trap(3000 + i, 100));
    pumpUntil(
        [&] {
            drainOwn();
            return false;
        },
        500ms);

    const RawHubConnection::Taken before = returning.take(2s);
    ASSERT_TRUE(before.ended);
    ASSERT_TRUE(before.welcome);
    RawHubConnection back;
    back.sendFrame(FrameType::Hello, kv::winsnmp::hub::greetingBody({.version = kv::winsnmp::hub::kProtocolVersion,
                                                                     .token = before.welcome->token,
                                                                     .ids = {}}));
    RawHubConnection::Taken after;
    pumpUntil(
        [&] {
            drainOwn();
            const RawHubConnection::Taken more = back.take(10ms);
            after.lost += more.lost;
            return after.lost > 0;
        },
        5s);
    EXPECT_EQ(before.traps + before.lost + after.lost, static_cast<std::uint64_t>(kBefore + kWhileAway))
        << before.traps << " taken, " << before.lost << " told before, " << after.lost << " told after";

    // The one that did not come back is counted once its minute is up.
    const RawHubConnection::Taken goneTaken = gone.take(2s);
    static const std::regex unclaimed(R"(Hub Dropped: .*\b(\d+) traps for programs cut off that did not come back.*)");
    long counted = 0;
    pumpUntil(
        [&] {
            drainOwn();
            for (const std::string &entry : entriesStartingWith(dirs_, "Hub Dropped")) {
                std::smatch match;
                if (std::regex_match(entry, match, unclaimed))
                    counted = std::stol(match[1]);
            }
            return counted > 0;
        },
        80s);
    EXPECT_EQ(counted, kBefore + kWhileAway - goneTaken.traps - static_cast<long>(goneTaken.lost));
}

// A client of the hub cannot make it keep more than a few hundred ids that it does not use:
// it gets more as it sends requests with them.
TEST_F(HubBounds, IdsAreHandedOutAsTheyAreUsedNeverMoreThanAFewHundredSpare)
{
    using kv::winsnmp::hub::FrameType;
    RawHubConnection client;
    client.hello();
    const auto ask = [&](std::uint32_t wanted) {
        std::vector<std::uint8_t> body(sizeof wanted);
        std::memcpy(body.data(), &wanted, sizeof wanted);
        client.sendFrame(FrameType::IdRequest, body);
    };
    std::vector<std::int32_t> held;
    const auto takeIds = [&] {
        RawHubConnection::Taken taken;
        pumpUntil(
            [&] {
                const auto more = client.take(10ms);
                if (more.welcome)
                    taken.welcome = more.welcome;
                taken.ids.insert(taken.ids.end(), more.ids.begin(), more.ids.end());
                return false;
            },
            300ms);
        if (taken.welcome)
            held.insert(held.end(), taken.welcome->ids.begin(), taken.welcome->ids.end());
        held.insert(held.end(), taken.ids.begin(), taken.ids.end());
        return taken.ids.size();
    };
    for (int i = 0; i < 10; ++i)
        ask(65536);
    takeIds();
    EXPECT_EQ(held.size(), kv::winsnmp::hub::kMaxSpareIds) << "the welcome's and the asked-for, up to the bound";
    ask(65536);
    EXPECT_EQ(takeIds(), 0u);

    // Requests sent with 100 of them make room for 100 more.
    const int silentPort = kvtest::freeUdpPort();
    for (int i = 0; i < 100; ++i) {
        kv::snmp::Message get;
        get.version = kv::snmp::Version::V2c;
        get.community = {'p', 'u', 'b', 'l', 'i', 'c'};
        get.pdu.type = SNMP_PDU_GET;
        get.pdu.requestId = held[static_cast<std::size_t>(i)];
        const auto datagram = kv::snmp::encode(get);
        client.sendFrame(FrameType::Send,
                         kv::winsnmp::hub::datagramBody("127.0.0.1", static_cast<std::uint16_t>(silentPort),
                                                        datagram.data(), datagram.size()));
    }
    ask(65536);
    EXPECT_EQ(takeIds(), 100u);
}

// A frame begun and not finished within ten seconds is dropped with its connection; one that
// is finished in time is taken. A client of another protocol version is refused at its first
// frame.
TEST_F(HubBounds, AnUnfinishedFrameEndsItsConnectionAndAnotherVersionIsRefused)
{
    using kv::winsnmp::hub::FrameType;
    const auto frameHead = [](std::uint32_t length, FrameType type) {
        std::vector<std::uint8_t> head(sizeof length);
        std::memcpy(head.data(), &length, sizeof length);
        head.push_back(static_cast<std::uint8_t>(type));
        return head;
    };
    const auto sendBytes = [](RawHubConnection &connection, const std::vector<std::uint8_t> &bytes) {
        EXPECT_EQ(::send(connection.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    };
    RawHubConnection halfSent;
    halfSent.hello();
    auto head = frameHead(69000, FrameType::Send);
    head.resize(head.size() + 30000, 0);
    sendBytes(halfSent, head);
    RawHubConnection slow;
    slow.hello();
    sendBytes(slow, frameHead(2, FrameType::TrapInterest));

    RawHubConnection oldVersion;
    oldVersion.sendFrame(FrameType::Hello, kv::winsnmp::hub::greetingBody({.version = kv::winsnmp::hub::kProtocolVersion - 1,
                                                                           .token = 0,
                                                                           .ids = {}}));
    EXPECT_TRUE(pumpUntil([&] { return oldVersion.closedByHub(); }, 2s));
    EXPECT_TRUE(pumpUntil([&] { return !entriesStartingWith(dirs_, "Hub Refused").empty(); }, 3s));
    EXPECT_EQ(entriesStartingWith(dirs_, "Hub Refused"),
              (std::vector<std::string>{"Hub Refused Programs Of Another Protocol Version(1)"}));

    pumpFor(5s);
    sendBytes(slow, {1}); // finished after five seconds
    EXPECT_TRUE(pumpUntil([&] { return halfSent.closedByHub(); }, 8s)) << "the unfinished frame is dropped";
    EXPECT_FALSE(slow.closedByHub());
    EXPECT_TRUE(pumpUntil(
        [&] {
            for (const std::string &entry : entriesStartingWith(dirs_, "Hub Dropped"))
                if (entry.find("1 frames left unfinished") != std::string::npos)
                    return true;
            return false;
        },
        3s));
}
