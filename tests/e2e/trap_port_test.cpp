// A trap port that cannot be opened, or that the helper has on another port than TrapPort names
// now, is said to kv_traps's operator: a box owned by its main window naming the port, why and
// what to do, and one line on standard error. The receiver keeps running, and once the port is
// free the helper opens it and traps arrive.
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

constexpr int kMenuReceiveTraps = 40015;
constexpr int kTrapCount = 1033;

// Another program's socket on the port, for as long as it is held.
class PortHolder {
public:
    explicit PortHolder(int port) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~PortHolder() { release(); }
    bool bound() const { return bound_; }
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool bound_ = false;
};

class TrapPortInUse : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(holder_.bound());
        dirs_.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(port_) + "\n");
    }
    // kv_traps with its standard error in the file.
    std::unique_ptr<Program> startReceiver(const fs::path &errors)
    {
        return std::make_unique<Program>("kv_traps", withStandardErrorTo("kv_traps", errors), dirs_);
    }
    // The box the receiver shows, checked to be owned by its main window and to name the port.
    json portBox(Program &receiver)
    {
        const int main = receiver.mainWindow("KV_TRAPS");
        const auto box = receiver.waitMessageBox();
        if (!box) {
            ADD_FAILURE() << "no box: " << receiver.windows().dump();
            return json::object();
        }
        EXPECT_EQ((*box)["owner"], main);
        EXPECT_EQ((*box)["title"], "Trap Port Not Open");
        const std::string text = (*box)["text"];
        for (const std::string &part : {"UDP port " + std::to_string(port_) + ",", std::string("in use by another program"),
                                       std::string("TrapPort"), std::string("[Transport] of "),
                                       std::string("KV_WSNMP.INI"), std::string("close every program of the kit")})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        return *box;
    }

    TestDirs dirs_;
    int port_ = freeUdpPort();
    PortHolder holder_{port_};
};

TEST_F(TrapPortInUse, IsSaidInABoxAndOneLineAndTrapsArriveOnceThePortIsFree)
{
    const fs::path errors = dirs_.root() / "first.err";
    auto receiver = startReceiver(errors);
    const json box = portBox(*receiver);
    ASSERT_FALSE(box.empty());
    const std::string lines = readFile(errors);
    EXPECT_EQ(lines, "kv_traps: the trap port (UDP " + std::to_string(port_) +
                         ") cannot be opened: it is in use by another program; no trap arrives until it is\n");

    // A receiver started later is told as well; the first is not told again.
    const fs::path secondErrors = dirs_.root() / "second.err";
    auto second = startReceiver(secondErrors);
    ASSERT_FALSE(portBox(*second).empty());
    EXPECT_FALSE(waitUntil([&] { return receiver->messageBoxes().size() > 1; }, 1s));
    EXPECT_EQ(readFile(errors), lines);

    receiver->answer(box);
    ASSERT_TRUE(receiver->waitWindowGone(box["hwnd"]));
    const int dialog = receiver->openDialog(receiver->mainWindow("KV_TRAPS"), kMenuReceiveTraps, "Trap Information");
    holder_.release();
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(port_); }, 15s)) << "the helper did not try the port again";
    const CommandResult sent = runCommand({"snmptrap", "-Ln", "-v2c", "-c", "public",
                                           "127.0.0.1:" + std::to_string(port_), "", "1.3.6.1.6.3.1.1.5.1"});
    ASSERT_EQ(sent.status, 0) << sent.out;
    EXPECT_TRUE(receiver->waitControl(dialog, kTrapCount, [](const json &c) { return c["text"] == "1"; }));
    EXPECT_TRUE(receiver->messageBoxes().empty()) << "an open port brings no box";
}

// The helper reads TrapPort when it starts: a receiver opened after TrapPort was changed under
// a running helper is told that traps still arrive on the old port, and what to do.
TEST(TrapPortMoved, IsSaidInABoxAndOneLineUntilEveryProgramIsClosed)
{
    TestDirs dirs;
    const int first = freeUdpPort();
    const int moved = freeUdpPort();
    const auto database = [&](int port) {
        dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(port) + "\n");
    };
    database(first);
    auto getTool = std::make_unique<Program>("kv_get", dirs);
    getTool->mainWindow("KV_GET");
    ASSERT_TRUE(waitUntil([&] { return servingHelper(dirs) > 0; }));
    database(moved);

    const fs::path errors = dirs.root() / "traps.err";
    auto receiver = std::make_unique<Program>("kv_traps", withStandardErrorTo("kv_traps", errors), dirs);
    const int main = receiver->mainWindow("KV_TRAPS");
    const auto box = receiver->waitMessageBox();
    ASSERT_TRUE(box) << receiver->windows().dump();
    EXPECT_EQ((*box)["owner"], main);
    EXPECT_EQ((*box)["title"], "Trap Port Moved");
    const std::string text = (*box)["text"];
    for (const std::string &part : {"Traps arrive on UDP port " + std::to_string(first) + ",",
                                    "now asks for UDP port " + std::to_string(moved) + ":",
                                    std::string("close every program of the kit for the change")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(readFile(errors), "kv_traps: traps arrive on UDP port " + std::to_string(first) + ", not on UDP port " +
                                    std::to_string(moved) +
                                    " that TrapPort now names: close every program of the kit for the change\n");
    EXPECT_TRUE(udpPortBound(first));

    // With every program closed, the next helper opens the port asked for, and nothing is said.
    receiver->answer(*box);
    receiver.reset();
    getTool.reset();
    ASSERT_TRUE(waitUntil([&] { return servingHelper(dirs) < 0; }, 15s));
    const fs::path laterErrors = dirs.root() / "later.err";
    Program later("kv_traps", withStandardErrorTo("kv_traps", laterErrors), dirs);
    later.mainWindow("KV_TRAPS");
    EXPECT_TRUE(waitUntil([&] { return udpPortBound(moved); }));
    EXPECT_FALSE(later.waitMessageBox(1s));
    EXPECT_EQ(readFile(laterErrors), "");
}

} // namespace
