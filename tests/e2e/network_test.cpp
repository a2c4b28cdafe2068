// The kit beyond this machine: with no HostAddress the helper's sockets take every address of
// both families, so
// kv_get reads an agent on another network and a trap sent from there reaches kv_traps. The
// other network is a namespace of the test's own (root only); that the sockets are on the
// wildcard address is checked without root as well.
#include "tests/client/network_namespace.h"
#include "tests/client/object_selection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace kvtest;
using namespace kvtest::object_selection;
namespace fs = std::filesystem;

namespace {

constexpr int kMenuReceiveTraps = 40015;
constexpr int kTrapCount = 1033;
constexpr int kTrapSource = 1011;
constexpr int kTrapOid = 1032;

// A database that names the agent (when given) and moves the trap port, with no HostAddress.
std::string databaseWithoutHostAddress(int trapPort, const std::string &agent = "")
{
    std::string text = "[Entities]\n";
    if (!agent.empty())
        text += "far-agent=" + agent + ",161,300,1,v2c\n";
    return text + "[Contexts]\npublic=\n[MIB Variables]\nsysName=1.3.6.1.2.1.1.5.0,ds,ro\n[Transport]\nTrapPort=" +
           std::to_string(trapPort) + "\n";
}

// kv_traps with its Trap Information dialog open and the helper's trap port open; the dialog.
int receiveTraps(Program &receiver, int trapPort)
{
    const int dialog = receiver.openDialog(receiver.mainWindow("KV_TRAPS"), kMenuReceiveTraps, "Trap Information");
    EXPECT_TRUE(waitUntil([&] { return udpPortBound(trapPort); })) << "the trap port did not open";
    return dialog;
}

TEST(WildcardSockets, WithoutAHostAddressTheHelpersRequestAndTrapSocketsAreOnTheDualStackWildcard)
{
    if (!ipv6Loopback())
        GTEST_SKIP() << "no IPv6 on this system's loopback";
    TestDirs dirs;
    const int trapPort = freeUdpPort();
    dirs.writeWinFile("KV_WSNMP.INI", databaseWithoutHostAddress(trapPort));
    Program receiver("kv_traps", dirs);
    receiveTraps(receiver, trapPort);

    // The helper kv_traps started writes its process id into the hub's lock file.
    int helper = 0;
    std::ifstream(dirs.runtime() / "kv_wsnmp" / "hub.lock") >> helper;
    ASSERT_GT(helper, 0);
    const std::set<std::string> sockets = udpSocketsOf(helper);
    ASSERT_EQ(sockets.size(), 2u) << "the request socket and the trap socket";
    EXPECT_EQ(sockets.count("[::]:" + std::to_string(trapPort)), 1u);
    for (const std::string &socket : sockets)
        EXPECT_EQ(socket.rfind("[::]:", 0), 0u) << socket;
}

class BeyondThisMachine : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        network_ = NetworkNamespace::create(whyNot);
        if (!network_)
            GTEST_SKIP() << "no other network for this test: " << whyNot;
    }

    TestDirs dirs_;
    std::unique_ptr<NetworkNamespace> network_;
};

TEST_F(BeyondThisMachine, KvGetReadsAnAgentOnAnotherNetwork)
{
    const NamespaceAgent agent(*network_, dirs_);
    dirs_.writeWinFile("KV_WSNMP.INI", databaseWithoutHostAddress(freeUdpPort(), network_->insideAddress()));
    Program get("kv_get", dirs_);
    const int dialog = get.openDialog(get.mainWindow("KV_GET"), kMenuAddress, "Object Selection");
    get.choose(dialog, kAgentCombo, "far-agent");
    get.choose(dialog, kCommunityCombo, "public");
    get.choose(dialog, kRowCombo[0], "sysName");
    get.click(dialog, 1);
    EXPECT_TRUE(get.waitControl(dialog, kRowValue[0], [](const json &c) { return c["text"] == Agent::sysName; }))
        << get.text(dialog, kRowValue[0]) << " " << json(get.messageBoxes()).dump();
}

TEST_F(BeyondThisMachine, ATrapFromAnotherNetworkReachesKvTraps)
{
    const int trapPort = freeUdpPort();
    dirs_.writeWinFile("KV_WSNMP.INI", databaseWithoutHostAddress(trapPort));
    Program receiver("kv_traps", dirs_);
    const int dialog = receiveTraps(receiver, trapPort);

    const CommandResult sent = runCommand(network_->inside(
        {"snmptrap", "-Ln", "-v2c", "-c", "public", network_->outsideAddress() + ":" + std::to_string(trapPort), "",
         "1.3.6.1.6.3.1.1.5.1"}));
    ASSERT_EQ(sent.status, 0) << sent.out;
    EXPECT_TRUE(receiver.waitControl(dialog, kTrapCount, [](const json &c) { return c["text"] == "1"; }));
    EXPECT_EQ(receiver.text(dialog, kTrapSource), network_->insideAddress());
    EXPECT_EQ(receiver.text(dialog, kTrapOid), "1.3.6.1.6.3.1.1.5.1");
}

} // namespace
