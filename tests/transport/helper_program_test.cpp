// The helper as the program kv_wsock, started as the library starts it: detached from any
// driver, its working directory the one its log goes to.
#include "platform/winsnmp/hub_paths.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

using namespace std::chrono_literals;

namespace {

using kvtest::readFile;

// The log's lines without date and time.
std::vector<std::string> logEntries(const std::filesystem::path &directory)
{
    static const std::regex stamped(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d ([^\r\n]*)\r\n)");
    const std::string text = readFile(directory / "KV_WSOCK.LOG");
    std::vector<std::string> entries;
    for (std::sregex_iterator it(text.begin(), text.end(), stamped), end; it != end; ++it)
        entries.push_back((*it)[1]);
    return entries;
}

class HelperProgramTest : public testing::Test {
protected:
    void writeSettings(const std::string &hostAddress)
    {
        dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\r\nHostAddress=" + hostAddress +
                                              "\r\nTrapPort=" + std::to_string(kvtest::freeUdpPort()) + "\r\n");
    }
    int startHelper(const std::filesystem::path &workingDirectory)
    {
        return kvtest::startProcess({kvtest::programPath("kv_wsock")}, kvtest::baseEnvironment(dirs), workingDirectory);
    }
    std::filesystem::path hubSocket() const
    {
        return kv::winsnmp::hubSocketPath((dirs.runtime() / "kv_wsnmp").string());
    }

    kvtest::TestDirs dirs;
};

TEST_F(HelperProgramTest, AFailedStartEndsTheHelperWithTheReasonInItsLog)
{
    writeSettings("192.0.2.1"); // not an address of this machine
    const int pid = startHelper(dirs.work());
    EXPECT_EQ(kvtest::waitProcess(pid, 10s), 0);
    EXPECT_EQ(logEntries(dirs.work()),
              (std::vector<std::string>{"Binding of Socket Failed(10049)",
                                        "[10049 - WSAEADDRNOTAVAIL] Can't assign requested address(10049)",
                                        "Socket Not Bound: request socket, address 192.0.2.1, port 0(10049)"}));
    EXPECT_FALSE(std::filesystem::exists(hubSocket()));
}

// Where the system has no IPv6 the helper's sockets take the IPv4 wildcard, said once in its
// log, and it serves as before.
TEST_F(HelperProgramTest, WithoutIpv6TheSocketsTakeTheIpv4WildcardAndSaySoOnce)
{
    writeSettings("");
    auto environment = kvtest::baseEnvironment(dirs);
    environment["LD_PRELOAD"] =
        (std::filesystem::path(kvtest::programPath("kv_wsock")).parent_path() / "libkv_no_ipv6.so").string();
    environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    const int pid = kvtest::startProcess({kvtest::programPath("kv_wsock")}, environment, dirs.work());
    ASSERT_TRUE(kvtest::waitUntil([&] { return std::filesystem::exists(hubSocket()); }, 10s));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !kvtest::udpSocketsOf(pid).empty(); }, 10s));
    const std::set<std::string> sockets = kvtest::udpSocketsOf(pid);
    ASSERT_EQ(sockets.size(), 1u) << "the request socket";
    EXPECT_EQ(sockets.begin()->rfind("0.0.0.0:", 0), 0u) << *sockets.begin();
    EXPECT_EQ(logEntries(dirs.work()),
              (std::vector<std::string>{"No IPv6 Socket, Both Sockets On The IPv4 Wildcard(10047)"}));
    kvtest::stopProcess(pid);
}

// A runtime folder whose path is too long for the hub's socket is refused: the helper says so
// in its log and ends, and nothing is made there.
TEST_F(HelperProgramTest, AHubThatCannotBeMadeIsLoggedAsSuch)
{
    writeSettings("127.0.0.1");
    const std::filesystem::path longRuntime = dirs.root() / std::string(110, 'r');
    std::filesystem::create_directory(longRuntime);
    auto environment = kvtest::baseEnvironment(dirs);
    environment["XDG_RUNTIME_DIR"] = longRuntime.string();
    const int pid = kvtest::startProcess({kvtest::programPath("kv_wsock")}, environment, dirs.work());
    EXPECT_EQ(kvtest::waitProcess(pid, 10s), 0);
    EXPECT_EQ(logEntries(dirs.work()),
              (std::vector<std::string>{"Hub Not Started, No Private Runtime Folder Or Socket(0)"}));
    EXPECT_TRUE(std::filesystem::is_empty(longRuntime));
}

// What stands in the runtime folder where the hub's lock file or socket belongs is said on
// standard error, with where it is: every program would otherwise end with no more than
// "TL not initialized".
TEST_F(HelperProgramTest, ASymbolicLinkOrAFolderWhereTheHubBelongsIsSaidOnStandardError)
{
    writeSettings("127.0.0.1");
    const std::filesystem::path folder = dirs.runtime() / "kv_wsnmp";
    struct Case {
        const char *what;
        std::function<void()> make;
        std::string said;
    };
    const Case cases[] = {
        {.what = "lock file a symbolic link",
         .make = [&] { std::filesystem::create_symlink(dirs.root() / "elsewhere", folder / "hub.lock"); },
         .said = (folder / "hub.lock").string() + " is a symbolic link, which the kit does not follow: remove it"},
        {.what = "socket a folder",
         .make = [&] { std::filesystem::create_directory(folder / "hub"); },
         .said = (folder / "hub").string() + " is a directory, not the hub's socket: remove it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        c.make();
        const std::filesystem::path errors = dirs.root() / "helper.err";
        std::filesystem::remove(errors);
        const int pid = kvtest::startProcess(kvtest::withStandardErrorTo("kv_wsock", errors),
                                             kvtest::baseEnvironment(dirs), dirs.work());
        EXPECT_EQ(kvtest::waitProcess(pid, 10s), 0);
        EXPECT_EQ(readFile(errors), "kv_wsock: the hub cannot be made: " + c.said + "\n");
        EXPECT_EQ(logEntries(dirs.work()).back(), "Hub Not Started, No Private Runtime Folder Or Socket(0)");
        EXPECT_FALSE(std::filesystem::exists(dirs.root() / "elsewhere")) << "the link was followed";
    }
}

TEST_F(HelperProgramTest, OneHelperServesTheHubAndASecondOneEnds)
{
    writeSettings("127.0.0.1");
    const int first = startHelper(dirs.work());
    ASSERT_TRUE(kvtest::waitUntil([&] { return std::filesystem::exists(hubSocket()); }))
        << "first helper's log: " << readFile(dirs.work() / "KV_WSOCK.LOG");

    const std::filesystem::path secondDirectory = dirs.root() / "second";
    std::filesystem::create_directory(secondDirectory);
    EXPECT_EQ(kvtest::waitProcess(startHelper(secondDirectory), 10s), 0);
    EXPECT_EQ(logEntries(secondDirectory), (std::vector<std::string>{"Another Helper Serves The Hub, This One Ends(0)"}));

    // With no program using it, the hub lets the first helper go after its grace period.
    const std::optional<int> firstExit = kvtest::waitProcess(first, 15s);
    if (!firstExit)
        kvtest::stopProcess(first);
    EXPECT_EQ(firstExit, 0);
    EXPECT_FALSE(std::filesystem::exists(dirs.work() / "KV_WSOCK.LOG"));
}

} // namespace
