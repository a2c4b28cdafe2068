// The helper reads its [Transport] section as every program reads the local database: a byte
// that no line can use spoils only its own line and never widens where the helper listens, and
// a database that cannot be read at all opens no socket and is said to the program's operator.
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

// The socket inodes the process holds.
std::set<std::string> socketInodes(int pid)
{
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// The local addresses ("0100007F:3F52") of the UDP sockets of the table (/proc/net/udp or
// udp6) whose inode is one of these.
std::vector<std::string> localAddresses(const std::string &table, const std::set<std::string> &inodes)
{
    std::vector<std::string> addresses;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (inodes.count(inode))
            addresses.push_back(local);
    }
    return addresses;
}

// A box owned by the main window that says the helper could not be started, and on standard
// error the helper's own line that says why.
void expectNoHelperAndWhy(Program &program, const fs::path &errors, const std::string &why)
{
    const int main = program.mainWindow("KV_TRAPS");
    const auto box = program.waitMessageBox(15s);
    ASSERT_TRUE(box) << program.windows().dump();
    EXPECT_EQ((*box)["owner"], main);
    EXPECT_EQ((*box)["title"], " TL not initialized ") << *box;
    EXPECT_NE(readFile(errors).find("kv_wsock: " + why + "\n"), std::string::npos) << readFile(errors);
}

TEST(HelperDatabase, AControlByteAnywhereLeavesTheHelperOnTheHostAddressOrWithoutSockets)
{
    struct Case {
        const char *what;
        std::string before; // lines ahead of [Transport]
        std::string within; // a line of [Transport] after its two settings
        std::string after;  // the file's end
        bool opens;         // false: the address is unclear and no socket is opened
    };
    const Case cases[] = {
        {.what = "an escape sequence in a comment first", .before = "; \x1b[2J\r\n", .within = "", .after = "", .opens = true},
        {.what = "a NUL in another section", .before = std::string("[Other]\r\nName=a\0b\r\n", 19), .within = "",
         .after = "", .opens = true},
        {.what = "a vertical tab in a line of [Transport]", .before = "", .within = "MaxLogSize=4\x0b" "096\r\n",
         .after = "", .opens = true},
        {.what = "binary bytes at the end", .before = "", .within = "", .after = std::string("\x01\x02\0\x7f\x1b", 5),
         .opens = true},
        {.what = "a NUL ahead of the [Transport] header", .before = std::string("\0", 1), .within = "", .after = "",
         .opens = false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestDirs dirs;
        const int trapPort = freeUdpPort();
        dirs.writeWinFile("KV_WSNMP.INI", c.before + "[Transport]\r\nHostAddress=127.0.0.1\r\nTrapPort=" +
                                              std::to_string(trapPort) + "\r\n" + c.within + c.after);
        const fs::path errors = dirs.root() / "traps.err";
        Program receiver("kv_traps", withStandardErrorTo("kv_traps", errors), dirs);
        if (!c.opens) {
            expectNoHelperAndWhy(receiver, errors,
                                 "Host Address Unclear, No Socket Opened: " + (dirs.windir() / "KV_WSNMP.INI").string() +
                                     ": control characters in the [Transport] header or the HostAddress line");
            EXPECT_EQ(servingHelper(dirs), -1);
            EXPECT_FALSE(udpPortBound(trapPort));
            continue;
        }
        receiver.mainWindow("KV_TRAPS");
        ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); })) << "the trap port did not open";
        const int helper = servingHelper(dirs);
        ASSERT_GT(helper, 0);
        const auto inodes = socketInodes(helper);
        const auto v4 = localAddresses("/proc/net/udp", inodes);
        EXPECT_EQ(v4.size(), 2u) << "the request socket and the trap socket";
        for (const std::string &address : v4)
            EXPECT_EQ(address.substr(0, 9), "0100007F:") << address;
        EXPECT_EQ(localAddresses("/proc/net/udp6", inodes), std::vector<std::string>{});
        EXPECT_TRUE(receiver.messageBoxes().empty());
    }
}

TEST(HelperDatabase, OneThatCannotBeReadOpensNoSocketAndTheProgramSaysWhy)
{
    TestDirs dirs;
    const fs::path database = dirs.windir() / "KV_WSNMP.INI";
    fs::create_directory(database);
    const fs::path errors = dirs.root() / "traps.err";
    Program receiver("kv_traps", withStandardErrorTo("kv_traps", errors), dirs);
    expectNoHelperAndWhy(receiver, errors,
                         "Local Database Not Readable, No Socket Opened: " + database.string() + ": a directory");
    EXPECT_EQ(servingHelper(dirs), -1);
    EXPECT_FALSE(fs::exists(dirs.runtime() / "kv_wsnmp" / "hub"));
}

} // namespace
