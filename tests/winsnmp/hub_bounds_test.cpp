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

    void askForTraps() const
    {
        const std::uint8_t frame[] = {2, 0, 0, 0, 2, 1}; // length 2, TrapInterest, on
        EXPECT_EQ(::send(fd_, frame, sizeof frame, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof frame));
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
