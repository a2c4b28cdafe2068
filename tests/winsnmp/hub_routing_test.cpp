// Several library copies on one hub, and a hub whose helper goes away.
#include "platform/winsnmp/hub_protocol.h"
#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace winsnmp_test;

namespace {

// The two clients ask for different names under the same request id, so a reply handed to the
// wrong one shows by its binding.
const std::string kSysName = "1.3.6.1.2.1.1.5.0";
const std::string kSysContact = "1.3.6.1.2.1.1.4.0";

// A file that does not exist yet gives no lines rather than an error, so this can be polled while
// another process is still to write the file.
std::vector<std::string> fileLines(const std::filesystem::path &path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Each test gets its own directories, agent and started library. The members are destroyed in
// reverse order, so the library session ends before the agent and the directories go.
class HubRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database must be in place before the library starts. Its trap port is a free one, so
        // it does not depend on a fixed port being available.
        dirs_.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), ""));
        library_.emplace(dirs_);
        ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
    }

    // Sends one request and waits for its reply. The count is read before the send, so a
    // notification that comes at once is still seen as new. Both a failed send and a timeout
    // return nothing, but only the failed send is recorded as a failure here; callers must check
    // the result.
    std::optional<Received> get(const std::string &oid)
    {
        const int before = library_->notifications();
        if (!sendRequest(library_->session(), agent_.endpoint(), "public", SNMP_PDU_GET, 999, {oid})) {
            ADD_FAILURE() << "send failed, last error " << SnmpGetLastError(library_->session());
            return std::nullopt;
        }
        if (!library_->waitNotifications(before + 1))
            return std::nullopt;
        return receive(library_->session());
    }

    kvtest::TestDirs dirs_;
    kvtest::Agent agent_{dirs_};
    std::optional<LibrarySession> library_;
};

} // namespace

TEST_F(HubRouting, TwoClientsWithTheSameRequestIdEachGetTheirOwnReplies)
{
    const auto resultFile = dirs_.work() / "client.txt";
    const int client = kvtest::startProcess({kvtest::programPath("kv_winsnmp_client"), std::to_string(agent_.port()),
                                             kSysContact, "2500", resultFile.string()},
                                            kvtest::baseEnvironment(dirs_), dirs_.work());
    // The first line in the file shows that the client is up, so its requests overlap with the
    // ones sent below.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !fileLines(resultFile).empty(); }, 10s));

    int mine = 0;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < until) {
        const auto reply = get(kSysName);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->requestId, 999);
        ASSERT_EQ(reply->bindings.size(), 1u);
        EXPECT_EQ(reply->bindings[0].name, kSysName) << "a reply meant for the other client";
        ++mine;
    }
    // Late messages get time to arrive. The session must then be empty and the notification count
    // equal to the replies taken: one for each, none for the other client's traffic.
    pumpFor(300ms);
    EXPECT_FALSE(receive(library_->session())) << "nothing beyond our own replies";
    EXPECT_EQ(library_->notifications(), mine);

    ASSERT_EQ(kvtest::waitProcess(client, 15s), 0);
    // The file holds an opening line, one line for each reply and a closing "done <sent>
    // <received>". At least three lines therefore mean at least one reply, and the loop below
    // skips the first and last: with five lines it checks 1 to 3.
    const auto lines = fileLines(resultFile);
    ASSERT_GE(lines.size(), 3u);
    std::istringstream done(lines.back());
    std::string word;
    int sent = 0, received = 0;
    done >> word >> sent >> received;
    EXPECT_EQ(word, "done");
    EXPECT_GT(sent, 0);
    EXPECT_EQ(received, sent);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i], "reply 999 " + kSysContact + "=" + kvtest::Agent::sysContact);
}

TEST_F(HubRouting, HelperKilledBetweenRequestsCostsNothingAfter)
{
    // A completed request proves that a helper is serving before its pid is read and it is killed.
    ASSERT_TRUE(get(kSysName));
    const int first = servingHelperPid(dirs_);
    ASSERT_TRUE(processAlive(first));
    kill(first, SIGKILL);
    // The pid must be gone before the next request, or the old helper might still be taken for the
    // serving one.
    ASSERT_TRUE(kvtest::waitUntil([first] { return !processAlive(first); }, 5s));
    pumpFor(100ms); // the broken connection is seen here, or at the next send at the latest

    const auto reply = get(kSysName);
    ASSERT_TRUE(reply) << "the next request goes through a new helper";
    EXPECT_EQ(reply->bindings.at(0).text, kvtest::Agent::sysName);
    const int second = servingHelperPid(dirs_);
    EXPECT_NE(second, first);
    EXPECT_TRUE(processAlive(second));
}

TEST_F(HubRouting, HelperLeavesAfterTheLastClient)
{
    // The pid is read while the session is still open, as the helper is known to serve then.
    const int helper = servingHelperPid(dirs_);
    ASSERT_TRUE(processAlive(helper));
    // Ends the library's use but keeps the fixture's directories, which the helper still needs.
    // The session's destructor calls end() again, which then does nothing.
    library_->end();
    // The helper must survive 1.5 seconds without clients and be gone within 6 more, which
    // brackets the grace period without fixing its exact length.
    pumpFor(1500ms);
    EXPECT_TRUE(processAlive(helper)) << "the grace period keeps it a while";
    EXPECT_TRUE(kvtest::waitUntil([helper] { return !processAlive(helper); }, 6s));
}

// LibrarySession expects startup to succeed, so this test sets and clears the environment itself.
TEST(HubDirectory, StartupFailsWhenNoHubCanBeHad)
{
    ensureApplication();
    kvtest::TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), ""));
    // A hub directory others can enter is never used, neither by the helper nor by the library.
    std::filesystem::create_directories(dirs.runtime() / "kv_wsnmp");
    // chmod sets the mode outright, whereas the mode at creation depends on the process's umask.
    chmod((dirs.runtime() / "kv_wsnmp").c_str(), 0755);
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);
    EXPECT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_TL_NOT_INITIALIZED);
    // Without a successful startup the open is refused as not initialized, so the window value 1
    // never has to name a real window.
    EXPECT_EQ(SnmpOpen(1, kNotification), 0);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_NOT_INITIALIZED);
    unsetenv("KV_WINDIR");
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(HelperStart, TheHelperWritesToTheStandardErrorOfTheProgramThatStartedItAndOutlivesItsClosing)
{
    // A helper whose log cannot be written says so on standard error: the program's, so that
    // the operator who started it sees it. A closed standard error must not end the helper.
    struct Case {
        const char *what;
        bool closedPipe;
    };
    for (const Case c : {Case{.what = "a file", .closedPipe = false}, Case{.what = "a closed pipe", .closedPipe = true}}) {
        SCOPED_TRACE(c.what);
        kvtest::TestDirs dirs;
        // An unusable setting makes the helper log at its start; its log is a directory.
        dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=notaport\n");
        // A directory in the log's place cannot be opened for writing, so the helper has to turn
        // to standard error.
        std::filesystem::create_directory(dirs.windir() / "KV_WSOCK.LOG");
        const auto said = dirs.work() / "stderr.txt";
        int target = -1;
        int pipeEnds[2] = {-1, -1};
        if (c.closedPipe) {
            ASSERT_EQ(pipe(pipeEnds), 0);
            // With the read end closed before the helper starts, a write to the pipe fails, and
            // raises SIGPIPE, which by default ends the process.
            close(pipeEnds[0]);
            target = pipeEnds[1];
        } else {
            target = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        // Text still buffered here belongs to the test's own standard error and must leave before
        // descriptor 2 is swapped.
        std::fflush(stderr);
        const int saved = dup(2);
        dup2(target, 2);
        {
            // The helper inherits descriptor 2 when the library starts it, so the target has to be
            // in place before this line. The test takes its own standard error back straight
            // after; the helper's inherited copy stays open on the target.
            LibrarySession library(dirs);
            dup2(saved, 2);
            close(saved);
            close(target);
            const int helper = servingHelperPid(dirs);
            ASSERT_GT(helper, 0);
            if (!c.closedPipe) {
                EXPECT_TRUE(kvtest::waitUntil(
                    [&] {
                        std::ifstream file(said);
                        std::stringstream text;
                        text << file.rdbuf();
                        return text.str().find("KV_WSOCK: ") != std::string::npos;
                    },
                    5s))
                    << "the helper's log failure reaches the program's standard error";
            } else {
                // Nothing can be read from a closed pipe, so the helper is just given time to
                // write to it before the check that it still runs.
                pumpFor(1500ms);
            }
            EXPECT_TRUE(processAlive(helper));
        }
    }
}

// A hub of another protocol version (a helper left from an older kit) would misread every
// frame: the program refuses it, says so once on standard error, and its start fails as when
// no helper can be had.
TEST(HubVersion, AHubOfAnotherVersionIsRefusedWithOneLine)
{
    ensureApplication();
    kvtest::TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), ""));
    const std::filesystem::path folder = dirs.runtime() / "kv_wsnmp";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // The other hub holds the lock as a serving helper does, so no helper of this kit serves.
    const int lock = ::open((folder / "hub.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const std::string pid = std::to_string(getpid()) + "\n";
    ASSERT_EQ(::write(lock, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (folder / "hub").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    std::atomic<bool> serving = true;
    std::thread otherHub([&] {
        const auto welcome = kv::winsnmp::hub::greetingBody(
            {.version = kv::winsnmp::hub::kProtocolVersion + 1, .token = 1, .ids = {1, 2, 3}});
        const auto length = static_cast<std::uint32_t>(welcome.size() + 1);
        std::vector<std::uint8_t> frame(sizeof length);
        std::memcpy(frame.data(), &length, sizeof length);
        frame.push_back(static_cast<std::uint8_t>(kv::winsnmp::hub::FrameType::Welcome));
        frame.insert(frame.end(), welcome.begin(), welcome.end());
        while (serving) {
            pollfd entry{listener, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd >= 0) {
                (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
                ::close(fd);
            }
        }
    });
    setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_TL_NOT_INITIALIZED);
    serving = false;
    otherHub.join();
    ::close(listener);
    ::close(lock);
    unsetenv("KV_WINDIR");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(said, std::string(program_invocation_short_name) + ": the running kv_wsock speaks hub protocol " +
                        std::to_string(kv::winsnmp::hub::kProtocolVersion + 1) + ", this program " +
                        std::to_string(kv::winsnmp::hub::kProtocolVersion) +
                        ": close every program of the kit and start them again\n");
}
