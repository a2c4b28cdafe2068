// The kit over IPv6 and by host names: in a network namespace of the test's own (a veth pair
// with addresses in 198.18.0.0/15 and 2001:db8::/32), snmpd listening on IPv6 only is read,
// set, walked and polled by its IPv6 address; traps of both families reach kv_traps through one
// helper on one port; kv_alert sends to an IPv6 manager. Host names come from a hosts file of
// the namespace's own (no name goes to a name server): localhost and ip6-localhost reach
// agents of their family, a name of both families reaches the family the system puts first,
// and a name that does not resolve gives the tool's box and a line in the helper's log.
#include "tests/client/network_namespace.h"
#include "tests/client/object_selection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace kvtest;
using namespace kvtest::object_selection;

namespace {

constexpr int kSetButton = 1;
constexpr int kPollStart = 1;
constexpr int kPollReplies = 1020;
constexpr int kPollFrequency = 1016;

constexpr int kWalkMenuOid = 110;
constexpr int kWalkStart = 1001;
constexpr int kWalkAgent = 1002;
constexpr int kWalkEnd = 1003;
constexpr int kWalkCommunity = 1005;
constexpr int kWalkResults = 1;

constexpr int kTrapsMenuLog = 40010;
constexpr int kTrapsMenuReceive = 40015;
constexpr int kTrapCount = 1033;
constexpr int kTrapSource = 1011;
constexpr int kTrapOid = 1032;

constexpr int kAlertMenuBuild = 40001;

constexpr char kSysName[] = "1.3.6.1.2.1.1.5.0";
constexpr char kSysLocation[] = "1.3.6.1.2.1.1.6.0";

class Ipv6Network : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        network_ = NetworkNamespace::create(whyNot);
        if (!network_)
            GTEST_SKIP() << "no other network for this test: " << whyNot;
        if (network_->insideIpv6().empty())
            GTEST_SKIP() << "no IPv6 on this system: the namespace's pair has IPv4 only";
    }

    // Entities of the namespace's agents by each address form, no HostAddress (both families on
    // the helper's sockets) and a trap port of the test's.
    std::string database(const std::string &extra = "")
    {
        const std::string six = network_->insideIpv6();
        trapPort_ = freeUdpPort();
        return "[Entities]\n"
               "six=" + six + ",161,300,1,v2c\n"
               "six-bracketed=[" + six + "],161,300,1,v1\n"
               "six-bulk=[" + six + "],,300,1,v2c\n"
               "four=" + network_->insideAddress() + ",161,300,1,v2c\n"
               "[Contexts]\npublic=\nPrivate=private\n"
               "[MIB Variables]\nsysDescr=1.3.6.1.2.1.1.1.0,ds,ro\nsysName=1.3.6.1.2.1.1.5.0,ds,rw\n"
               "sysLocation=1.3.6.1.2.1.1.6.0,ds,rw\n" +
               extra + "[Transport]\nTrapPort=" + std::to_string(trapPort_) + "\n";
    }

    // What snmpget on this side reads from the IPv6 agent.
    std::string readOverIpv6(const char *oid)
    {
        const CommandResult result = runCommand({"snmpget", "-v2c", "-c", "public", "-Oqv", "-r", "1", "-t", "2",
                                                 "udp6:[" + network_->insideIpv6() + "]:161", oid});
        EXPECT_EQ(result.status, 0) << result.out;
        std::string value = result.out.substr(0, result.out.find('\n'));
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }

    TestDirs dirs_;
    std::unique_ptr<NetworkNamespace> network_;
    int trapPort_ = 0;
};

TEST_F(Ipv6Network, GetAndSetReachAnIpv6OnlyAgentByItsBareAndBracketedAddress)
{
    const NamespaceAgent six(*network_, dirs_, NamespaceAgent::Family::Ipv6);
    dirs_.writeWinFile("KV_WSNMP.INI", database());
    {
        Program get("kv_get", dirs_);
        const int dialog = get.openDialog(get.mainWindow("KV_GET"), kMenuAddress, "Object Selection");
        get.choose(dialog, kCommunityCombo, "public");
        get.choose(dialog, kRowCombo[0], "sysName");
        for (const char *agent : {"six", "six-bracketed"}) {
            SCOPED_TRACE(agent);
            get.type(dialog, kRowValue[0], "");
            get.choose(dialog, kAgentCombo, agent);
            get.click(dialog, 1);
            EXPECT_TRUE(get.waitControl(dialog, kRowValue[0], [](const json &c) { return c["text"] == Agent::sysName; }))
                << get.text(dialog, kRowValue[0]) << " " << json(get.messageBoxes()).dump();
        }
    }
    Program set("kv_set", dirs_);
    const int dialog = set.openDialog(set.mainWindow("KV_SET"), kMenuAddress, "Object Selection");
    set.choose(dialog, kAgentCombo, "six-bracketed");
    set.choose(dialog, kCommunityCombo, "Private");
    set.choose(dialog, kRowCombo[0], "sysLocation");
    set.type(dialog, kRowValue[0], "Rack 6, over IPv6");
    set.click(dialog, kSetButton);
    ASSERT_TRUE(set.waitControl(dialog, kSetButton, [](const json &c) { return c["pushed"] == false; }));
    EXPECT_TRUE(set.messageBoxes().empty()) << json(set.messageBoxes()).dump();
    EXPECT_EQ(readOverIpv6(kSysLocation), "Rack 6, over IPv6");
}

// get-next and get-bulk walks of the system group over IPv6 give the lines snmpd holds: the
// get-next one to an address typed in (an SNMPv1 agent, as a typed address is), the get-bulk
// one to an SNMPv2c entity.
TEST_F(Ipv6Network, WalksOfBothKindsReachAnIpv6OnlyAgent)
{
    const NamespaceAgent six(*network_, dirs_, NamespaceAgent::Family::Ipv6);
    const struct {
        const char *repetitions;
        std::string typed;
        const char *chosen;
    } walks[] = {{"0", "[" + network_->insideIpv6() + "]:161", nullptr}, {"8", "", "six-bulk"}};
    for (const auto &w : walks) {
        SCOPED_TRACE(std::string("MaxRepetitions=") + w.repetitions);
        dirs_.writeWinFile("KV_WSNMP.INI", database(std::string("[Walk]\nMaxRepetitions=") + w.repetitions + "\n"));
        Program walk("kv_walk", dirs_);
        const int window = walk.mainWindow("KV_WALK");
        const int dialog = walk.openDialog(window, kWalkMenuOid, "MIB Walk Setup");
        if (w.chosen)
            walk.choose(dialog, kWalkAgent, w.chosen);
        else
            walk.type(dialog, kWalkAgent, w.typed);
        walk.choose(dialog, kWalkCommunity, "public");
        walk.choose(dialog, kWalkStart, "sysDescr");
        walk.choose(dialog, kWalkEnd, "sysLocation");
        walk.click(dialog, 1);
        auto box = walk.waitMessageBoxTitled("End of MIB Walk");
        ASSERT_TRUE(box) << json(walk.messageBoxes()).dump();
        walk.answer(*box);
        ASSERT_TRUE(walk.waitControl(window, kWalkResults, [](const json &c) { return c["visible"] == true; }));
        const std::string results = walk.text(window, kWalkResults);
        EXPECT_NE(results.find(std::string(kSysName) + "=" + Agent::sysName), std::string::npos) << results;
        EXPECT_NE(results.find(std::string(kSysLocation) + "=" + Agent::sysLocation), std::string::npos) << results;
    }
}

TEST_F(Ipv6Network, PollRepeatsItsRequestToAnIpv6OnlyAgent)
{
    const NamespaceAgent six(*network_, dirs_, NamespaceAgent::Family::Ipv6);
    dirs_.writeWinFile("KV_WSNMP.INI", database());
    Program poll("kv_poll", dirs_);
    const int dialog = poll.openDialog(poll.mainWindow("KV_POLL"), kMenuAddress, "Object Selection");
    poll.choose(dialog, kAgentCombo, "six");
    poll.choose(dialog, kCommunityCombo, "public");
    poll.choose(dialog, kRowCombo[0], "sysName");
    poll.type(dialog, kPollFrequency, "1");
    poll.click(dialog, kPollStart);
    EXPECT_TRUE(poll.waitControl(dialog, kPollReplies, [](const json &c) { return c["text"] == "2"; }))
        << json(poll.messageBoxes()).dump();
    EXPECT_EQ(poll.text(dialog, kRowValue[0]), Agent::sysName);
}

// SNMPv3 over IPv6: an agent's engine discovered and kept for its IPv6 address and port, and an
// inform from an IPv6 sender that discovers the helper's engine, answered over IPv6 and shown.
TEST_F(Ipv6Network, SnmpV3RequestsAndInformsWorkOverIpv6)
{
    const std::string six = network_->insideIpv6();
    const NamespaceAgent agent(*network_, dirs_, "udp6:[" + six + "]:161", Agent::sysName, "snmpd-v3",
                               {"createUser opsix SHA \"six-auth-pass\" AES \"six-priv-pass\"", "rouser opsix priv"});
    const int trapPort = freeUdpPort();
    dirs_.writeWinFile("KV_WSNMP.INI", "[Entities]\nv3-six=[" + six + "],161,300,1,v3\n[Contexts]\nv3-six-user=\n"
                                       "[Users]\nv3-six-user=opsix,SHA,six-auth-pass,AES,six-priv-pass\n"
                                       "[MIB Variables]\nsysName=1.3.6.1.2.1.1.5.0,ds,ro\n[Transport]\nTrapPort=" +
                                           std::to_string(trapPort) + "\n");
    Program get("kv_get", dirs_);
    const int dialog = get.openDialog(get.mainWindow("KV_GET"), kMenuAddress, "Object Selection");
    get.choose(dialog, kAgentCombo, "v3-six");
    get.choose(dialog, kCommunityCombo, "v3-six-user");
    get.choose(dialog, kRowCombo[0], "sysName");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "with discovery" : "with the engine known");
        get.type(dialog, kRowValue[0], "");
        get.click(dialog, 1);
        EXPECT_TRUE(get.waitControl(dialog, kRowValue[0], [](const json &c) { return c["text"] == Agent::sysName; }))
            << get.text(dialog, kRowValue[0]) << " " << json(get.messageBoxes()).dump();
    }

    Program receiver("kv_traps", dirs_);
    const int traps = receiver.openDialog(receiver.mainWindow("KV_TRAPS"), kTrapsMenuReceive, "Trap Information");
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); })) << "the trap port did not open";
    const CommandResult sent = runCommand(network_->inside(
        {"env", "SNMP_PERSISTENT_DIR=" + (dirs_.root() / "snmpinform").string(), "MIBS=", "snmpinform", "-Ln", "-v3",
         "-r", "3", "-t", "1", "-l", "authPriv", "-u", "opsix", "-a", "SHA", "-A", "six-auth-pass", "-x", "AES", "-X",
         "six-priv-pass", "udp6:[" + network_->outsideIpv6() + "]:" + std::to_string(trapPort), "4343",
         "1.3.6.1.6.3.1.1.5.3"}));
    EXPECT_EQ(sent.status, 0) << "the inform was answered over IPv6: " << sent.out;
    ASSERT_TRUE(receiver.waitControl(traps, kTrapCount, [](const json &c) { return c["text"] == "1"; }));
    EXPECT_EQ(receiver.text(traps, kTrapSource), six);
    EXPECT_EQ(receiver.text(traps, kTrapOid), "1.3.6.1.6.3.1.1.5.3");
}

// One helper, one trap port: SNMPv2c and SNMPv1 traps from the namespace's IPv6 address, and
// an SNMPv2c trap from its IPv4 address, reach kv_traps with their senders' addresses, in the
// dialog and in the log; meanwhile the same helper reads an IPv4 agent.
TEST_F(Ipv6Network, TrapsOfBothFamiliesReachOneHelperOnOnePortBesideAnIpv4Agent)
{
    const NamespaceAgent four(*network_, dirs_, NamespaceAgent::Family::Ipv4);
    dirs_.writeWinFile("KV_WSNMP.INI", database());
    Program receiver("kv_traps", dirs_);
    const int window = receiver.mainWindow("KV_TRAPS");
    const auto logPath = dirs_.work() / "traps.log";
    receiver.act({{"op", "menucommand"}, {"hwnd", window}, {"id", kTrapsMenuLog}});
    auto fileDialog = receiver.waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    receiver.act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", logPath.string()}});
    ASSERT_TRUE(receiver.waitWindowGone((*fileDialog)["hwnd"]));
    const int dialog = receiver.openDialog(window, kTrapsMenuReceive, "Trap Information");
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort_); })) << "the trap port did not open";

    const std::string port = std::to_string(trapPort_);
    const struct {
        std::vector<std::string> snmptrap;
        std::string sender;
        std::string trapOid;
    } traps[] = {
        {{"-v2c", "udp6:[" + network_->outsideIpv6() + "]:" + port, "", "1.3.6.1.6.3.1.1.5.1"},
         network_->insideIpv6(),
         "1.3.6.1.6.3.1.1.5.1"},
        // The SNMPv1 agent-addr stays the IPv4 address the PDU carries; the sender is the IPv6 one.
        {{"-v1", "udp6:[" + network_->outsideIpv6() + "]:" + port, "1.3.6.1.4.1.999", network_->insideAddress(), "6",
          "17", ""},
         network_->insideIpv6(),
         "1.3.6.1.4.1.999.0.17"},
        {{"-v2c", network_->outsideAddress() + ":" + port, "", "1.3.6.1.6.3.1.1.5.3"},
         network_->insideAddress(),
         "1.3.6.1.6.3.1.1.5.3"},
    };
    int count = 0;
    for (const auto &trap : traps) {
        SCOPED_TRACE(trap.snmptrap[1]);
        std::vector<std::string> argv = {"snmptrap", "-Ln", trap.snmptrap[0], "-c", "public"};
        argv.insert(argv.end(), trap.snmptrap.begin() + 1, trap.snmptrap.end());
        const CommandResult sent = runCommand(network_->inside(argv));
        ASSERT_EQ(sent.status, 0) << sent.out;
        const std::string expected = std::to_string(++count);
        ASSERT_TRUE(receiver.waitControl(dialog, kTrapCount, [&](const json &c) { return c["text"] == expected; }));
        EXPECT_EQ(receiver.text(dialog, kTrapSource), trap.sender);
        EXPECT_EQ(receiver.text(dialog, kTrapOid), trap.trapOid);
    }
    // The log's Source Entity lines: the translated column holds each sender's address.
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath).find(network_->insideAddress() + " ") != std::string::npos; }));
    std::vector<std::string> sources;
    const std::string log = readFile(logPath);
    const std::regex sourceLine("Source Entity:      [0-9]+ +([^ ]+) +\r\n");
    for (std::sregex_iterator it(log.begin(), log.end(), sourceLine), end; it != end; ++it)
        sources.push_back((*it)[1]);
    EXPECT_EQ(sources, (std::vector<std::string>{network_->insideIpv6(), network_->insideIpv6(),
                                                 network_->insideAddress()}));

    Program get("kv_get", dirs_);
    const int getDialog = get.openDialog(get.mainWindow("KV_GET"), kMenuAddress, "Object Selection");
    get.choose(getDialog, kAgentCombo, "four");
    get.choose(getDialog, kCommunityCombo, "public");
    get.choose(getDialog, kRowCombo[0], "sysName");
    get.click(getDialog, 1);
    EXPECT_TRUE(get.waitControl(getDialog, kRowValue[0], [](const json &c) { return c["text"] == Agent::sysName; }))
        << json(get.messageBoxes()).dump();
}

// kv_alert to an IPv6 manager by its address from this side, and by a host name of the
// namespace's hosts file from inside it; snmptrapd listening on IPv6 only receives each trap.
TEST_F(Ipv6Network, AlertSendsToAnIpv6ManagerByAddressAndByHostName)
{
    network_->useHostsFile("::1 trap-manager\n");
    const struct {
        std::string listen;
        std::string manager;
        bool inside;
    } cases[] = {{"udp6:[" + network_->insideIpv6() + "]:16200", "[" + network_->insideIpv6() + "]:16200", false},
                 {"udp6:[::1]:16201", "trap-manager:16201", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.manager);
        TestDirs dirs;
        TrapSink sink(dirs, c.listen, network_->inside({}));
        dirs.writeWinFile("KV_WSNMP.INI", "[default_values]\nMgrIpAddress=" + c.manager +
                                              "\nCommunityString=public\nEnterprise=1.3.6.1.4.1.999\nAgentIpAddress=" +
                                              network_->outsideAddress() + "\n[Transport]\nTrapPort=" +
                                              std::to_string(freeUdpPort()) + "\n");
        const std::vector<std::string> command = {programPath("kv_alert")};
        Program alert("kv_alert", c.inside ? network_->inside(command) : command, dirs);
        const int dialog = alert.openDialog(alert.mainWindow("KV_ALERT"), kAlertMenuBuild, "Trap PDU Setup");
        alert.type(dialog, 1004, "0");
        alert.type(dialog, 1005, "0");
        alert.click(dialog, 1);
        ASSERT_TRUE(waitUntil([&] { return !alert.dialogOpen(); })) << json(alert.messageBoxes()).dump();
        ASSERT_TRUE(sink.waitFor("TRAP1 ")) << sink.log();
        EXPECT_NE(sink.traps().front().find("agent=" + network_->outsideAddress()), std::string::npos)
            << sink.traps().front();
    }
}

// Programs run inside the namespace, which has a hosts file of its own and both loopback
// addresses: two agents on one port, one of each family, each with its own sysName.
class HostNames : public Ipv6Network {
protected:
    void SetUp() override
    {
        Ipv6Network::SetUp();
        if (IsSkipped())
            return;
        network_->useHostsFile("127.0.0.1 localhost\n::1 ip6-localhost\n127.0.0.1 both-families\n"
                               "::1 both-families\n");
        port_ = freeUdpPort();
        const std::string port = std::to_string(port_);
        four_ = std::make_unique<NamespaceAgent>(*network_, dirs_, "udp:127.0.0.1:" + port, "agent-four", "snmpd-four");
        six_ = std::make_unique<NamespaceAgent>(*network_, dirs_, "udp6:[::1]:" + port, "agent-six", "snmpd-six");
        const std::string entry = "," + port + ",300,0,v2c\n";
        dirs_.writeWinFile("KV_WSNMP.INI", "[Entities]\nby-localhost=localhost" + entry +
                                               "by-ip6-localhost=ip6-localhost" + entry + "by-both=both-families" +
                                               entry + "by-unknown=no-such-agent" + entry +
                                               "[Contexts]\npublic=\n[MIB Variables]\nsysName=1.3.6.1.2.1.1.5.0,ds,ro\n"
                                               "[Transport]\nTrapPort=" +
                                               std::to_string(freeUdpPort()) + "\n");
        get_ = std::make_unique<Program>("kv_get", network_->inside({programPath("kv_get")}), dirs_);
        dialog_ = get_->openDialog(get_->mainWindow("KV_GET"), kMenuAddress, "Object Selection");
        get_->choose(dialog_, kCommunityCombo, "public");
        get_->choose(dialog_, kRowCombo[0], "sysName");
    }

    // Reads sysName through the entity; its value, or the box the tool showed (closed again).
    std::string readThrough(const std::string &entity)
    {
        get_->type(dialog_, kRowValue[0], "");
        get_->choose(dialog_, kAgentCombo, entity);
        get_->click(dialog_, 1);
        std::string shown;
        waitUntil([&] {
            const auto boxes = get_->messageBoxes();
            if (!boxes.empty()) {
                shown = "box: " + boxes.front()["text"].get<std::string>();
                get_->answer(boxes.front());
                return true;
            }
            shown = get_->text(dialog_, kRowValue[0]);
            return !shown.empty();
        });
        return shown;
    }

    int port_ = 0;
    std::unique_ptr<NamespaceAgent> four_;
    std::unique_ptr<NamespaceAgent> six_;
    std::unique_ptr<Program> get_;
    int dialog_ = 0;
};

// A name of both families goes to the one the system's address selection puts first (::1
// before 127.0.0.1).
TEST_F(HostNames, EachNameReachesTheAgentOfTheFamilyItsFirstAnswerHas)
{
    const struct {
        const char *entity;
        const char *sysName;
    } cases[] = {{"by-localhost", "agent-four"}, {"by-ip6-localhost", "agent-six"}, {"by-both", "agent-six"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entity);
        EXPECT_EQ(readThrough(c.entity), c.sysName);
    }
}

TEST_F(HostNames, ANameThatDoesNotResolveGivesTheBoxAndOneLineInTheHelpersLog)
{
    EXPECT_EQ(readThrough("by-unknown"), "box: WinSNMP error in KV_GET calling SnmpSendMsg");
    const auto logPath = dirs_.windir() / "KV_WSOCK.LOG";
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath).find("no-such-agent") != std::string::npos; }))
        << readFile(logPath);
    const std::string log = readFile(logPath);
    EXPECT_NE(log.find("Host Name Not Resolved: no-such-agent(0)"), std::string::npos) << log;
    // The name resolves to nothing each time it is tried, and each failure is said.
    EXPECT_EQ(readThrough("by-localhost"), "agent-four");
}

// Bound to 127.0.0.1, the helper keeps to IPv4 on this machine: nothing of it on IPv6.
TEST(HostAddressSockets, AnIpv4HostAddressLeavesNothingListeningOnIpv6)
{
    TestDirs dirs;
    const int trapPort = freeUdpPort();
    dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(trapPort) + "\n");
    Program receiver("kv_traps", dirs);
    receiver.openDialog(receiver.mainWindow("KV_TRAPS"), kTrapsMenuReceive, "Trap Information");
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); }));
    int helper = 0;
    std::ifstream(dirs.runtime() / "kv_wsnmp" / "hub.lock") >> helper;
    ASSERT_GT(helper, 0);
    const std::set<std::string> sockets = udpSocketsOf(helper);
    ASSERT_EQ(sockets.size(), 2u);
    EXPECT_EQ(sockets.count("127.0.0.1:" + std::to_string(trapPort)), 1u);
    for (const std::string &socket : sockets)
        EXPECT_EQ(socket.rfind("127.0.0.1:", 0), 0u) << socket;
}

} // namespace
