// End-to-end tests of SNMPv3: the request tools and the trap receiver against a real snmpd with
// users made by createUser and snmptrap -v3, each user read back with snmpget -v3.
#include "tests/client/dialog_checks.h"
#include "tests/client/dropping_relay.h"
#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"

#include "platform/winsnmp/usm.h"
#include "platform/winsnmp/v3_message.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <sstream>
#include <thread>

using namespace kvtest;
using namespace kvtest::object_selection;

namespace {

// An snmpd user as createUser makes it and the Users entry that names the same user.
struct V3User {
    const char *context;   // the Contexts entry (and Users entry) name
    const char *name;
    const char *auth;      // createUser's and snmpget's protocol names
    const char *authPass;
    const char *priv;      // empty for authNoPriv
    const char *privPass;
    const char *entryAuth; // the kit's names
    const char *entryPriv;
    const char *level;     // snmpget -l
};

// The entries spell the protocols in every way operators write them: the kit's own names, and
// those of createUser lines and the tools' options.
const V3User kUsers[] = {
    {.context = "v3-sha256-aes", .name = "opsha256", .auth = "SHA-256", .authPass = "sha256-auth-pass",
     .priv = "AES", .privPass = "sha256-priv-pass", .entryAuth = "SHA256", .entryPriv = "AES128", .level = "authPriv"},
    {.context = "v3-sha", .name = "opsha", .auth = "SHA", .authPass = "sha-auth-pass", .priv = "", .privPass = "",
     .entryAuth = "sha-1", .entryPriv = "", .level = "authNoPriv"},
    {.context = "v3-md5-des", .name = "opmd5", .auth = "MD5", .authPass = "md5-auth-pass", .priv = "DES",
     .privPass = "md5-priv-pass", .entryAuth = "MD5", .entryPriv = "des", .level = "authPriv"},
    // Digests shorter than the cipher's key, so that the key is extended as snmpd extends it.
    {.context = "v3-md5-aes192", .name = "opmd5aes192", .auth = "MD5", .authPass = "md5-aes192-auth",
     .priv = "AES192", .privPass = "md5-aes192-priv", .entryAuth = "MD5", .entryPriv = "AES192", .level = "authPriv"},
    {.context = "v3-sha-aes256", .name = "opshaaes256", .auth = "SHA", .authPass = "sha-aes256-auth",
     .priv = "AES256", .privPass = "sha-aes256-priv", .entryAuth = "SHA1", .entryPriv = "aes256", .level = "authPriv"},
    {.context = "v3-sha224", .name = "opsha224", .auth = "SHA-224", .authPass = "sha224-auth-pass", .priv = "",
     .privPass = "", .entryAuth = "SHA224", .entryPriv = "", .level = "authNoPriv"},
    {.context = "v3-sha384-aes192", .name = "opsha384", .auth = "SHA-384", .authPass = "sha384-auth-pass",
     .priv = "AES192", .privPass = "sha384-priv-pass", .entryAuth = "Sha384", .entryPriv = "AES-192", .level = "authPriv"},
    {.context = "v3-sha512-aes", .name = "opsha512", .auth = "SHA-512", .authPass = "sha512-auth-pass",
     .priv = "AES", .privPass = "sha512-priv-pass", .entryAuth = "SHA512", .entryPriv = "aes-128", .level = "authPriv"},
};

std::vector<std::string> agentUsers()
{
    std::vector<std::string> lines;
    for (const V3User &user : kUsers) {
        std::string create = std::string("createUser ") + user.name + " " + user.auth + " \"" + user.authPass + "\"";
        if (*user.priv)
            create += std::string(" ") + user.priv + " \"" + user.privPass + "\"";
        lines.push_back(create);
        lines.push_back(std::string("rwuser ") + user.name + (*user.priv ? " priv" : " auth"));
    }
    return lines;
}

std::string usersEntry(const V3User &user)
{
    std::string value = std::string(user.name) + "," + user.entryAuth + "," + user.authPass;
    if (*user.entryPriv)
        value += std::string(",") + user.entryPriv + "," + user.privPass;
    return value;
}

// What snmpget -v3 reads as the user.
// The command as the user, its persistent state in a folder of its own (not the host's).
std::vector<std::string> commandAs(const TestDirs &dirs, const char *command, const V3User &user)
{
    const std::string state = (dirs.root() / "snmp-tools").string();
    std::filesystem::create_directories(state);
    std::vector<std::string> argv = {"env", "SNMP_PERSISTENT_DIR=" + state, "SNMPCONFPATH=" + state, "MIBS=", command,
                                     "-Ln", "-v3", "-l", user.level, "-u", user.name, "-a", user.auth, "-A",
                                     user.authPass};
    if (*user.priv)
        argv.insert(argv.end(), {"-x", user.priv, "-X", user.privPass});
    return argv;
}

std::string readAs(const TestDirs &dirs, const V3User &user, const std::string &endpoint, const std::string &oid)
{
    std::vector<std::string> argv = commandAs(dirs, "snmpget", user);
    argv.insert(argv.end(), {"-Oqv", "-r", "2", "-t", "5", endpoint, oid});
    const CommandResult result = runCommand(argv);
    EXPECT_EQ(result.status, 0) << result.out;
    std::string text = result.out;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// Why this machine's net-snmp (snmpget, and snmpd on the same library) cannot speak the user's
// privacy protocol, or nothing when it can: snmpget refuses a protocol it does not know before
// it sends anything.
std::optional<std::string> peerLacksPrivacy(const TestDirs &dirs, const V3User &user, const std::string &endpoint)
{
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"}; // what it says on standard error
    const std::vector<std::string> command = commandAs(dirs, "snmpget", user);
    argv.insert(argv.end(), command.begin(), command.end());
    argv.insert(argv.end(), {"-r", "0", "-t", "5", endpoint, "1.3.6.1.2.1.1.5.0"});
    const CommandResult result = runCommand(argv);
    if (!*user.priv || result.out.find("Invalid privacy protocol") == std::string::npos)
        return std::nullopt;
    return std::string("this machine's net-snmp does not know the privacy protocol ") + user.priv + " (snmpget: " +
           result.out.substr(0, result.out.find('\n')) + ")";
}

// snmpwalk -v3 -On over a subtree: the identifiers without their leading dot, in order.
std::vector<std::string> walkAs(const TestDirs &dirs, const V3User &user, const std::string &endpoint, const std::string &root)
{
    std::vector<std::string> argv = commandAs(dirs, "snmpwalk", user);
    argv.insert(argv.end(), {"-On", "-r", "2", "-t", "5", endpoint, root});
    const CommandResult result = runCommand(argv, 60s);
    EXPECT_EQ(result.status, 0) << result.out;
    std::vector<std::string> ids;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(".1.", 0) == 0)
            ids.push_back(line.substr(1, line.find(' ') - 1));
    return ids;
}

// Whether a library of that name is mapped into the process.
bool loads(int pid, const std::string &library)
{
    return readFile("/proc/" + std::to_string(pid) + "/maps").find("/" + library) != std::string::npos;
}

// What a test's files and the programs' standard error must never hold.
void expectNoPassphraseIn(const std::string &what, const std::string &text)
{
    for (const V3User &user : kUsers)
        for (const char *secret : {user.authPass, user.privPass}) {
            if (*secret) {
                EXPECT_EQ(text.find(secret), std::string::npos) << what << " holds a passphrase";
            }
        }
    EXPECT_EQ(text.find("not-the-passphrase"), std::string::npos) << what;
}

class SnmpV3 : public ::testing::Test {
protected:
    std::string database(int agentPort, const std::string &extra = "")
    {
        std::ostringstream ini;
        ini << "[Entities]\n"
            << "v3-agent=127.0.0.1," << agentPort << ",300,1,v3\n"
            << "[Contexts]\n";
        for (const V3User &user : kUsers)
            ini << user.context << "=\n";
        ini << "wrong-pass=\nnobody=\nshort-pass=\nplain=\n"
            << "[Users]\n";
        for (const V3User &user : kUsers)
            ini << user.context << "=" << usersEntry(user) << "\n";
        ini << "wrong-pass=opsha,SHA,not-the-passphrase\n"
            << "nobody=no-such-user,SHA,whatever-pass\n"
            << extra
            << "[MIB Variables]\n"
            << "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n"
            << "sysName=1.3.6.1.2.1.1.5.0,ds,rw\n"
            << "sysLocation=1.3.6.1.2.1.1.6.0,ds,rw\n"
            << "sysUpTime=1.3.6.1.2.1.1.3.0,tt,ro\n"
            << "sysORUpTime.99=1.3.6.1.2.1.1.9.1.4.99\n"
            << "[Transport]\n"
            << "HostAddress=127.0.0.1\n"
            << "TrapPort=" << freeUdpPort() << "\n";
        return ini.str();
    }

    void startTool(const std::string &program, const std::string &className, const std::string &ini)
    {
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        tool = std::make_unique<Program>(program, dirs);
        mainWindow = tool->mainWindow(className);
    }

    TestDirs dirs;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

// Every user of the table, at every level and with every cipher; a cipher this machine's snmpd
// cannot speak is left out, and the test then ends as skipped, saying which and why.
TEST_F(SnmpV3, GetReadsWhatSnmpgetReadsForEveryUser)
{
    Agent agent(dirs, agentUsers());
    startTool("kv_get", "KV_GET", database(agent.port()));
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", 104}}); // File > Log...
    const auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", (dirs.work() / "replies").string()}});
    // The security module, and libcrypto with it, come with the first SNMPv3 request only.
    EXPECT_FALSE(loads(tool->pid(), "libcrypto.so"));
    EXPECT_FALSE(loads(tool->pid(), "libkv_usm.so"));
    std::vector<std::string> leftOut;
    for (const V3User &user : kUsers) {
        SCOPED_TRACE(user.name);
        if (const auto lacking = peerLacksPrivacy(dirs, user, agent.endpoint())) {
            leftOut.push_back(*lacking);
            continue;
        }
        const int dialog = tool->openDialog(mainWindow, kMenuAddress, "Object Selection");
        tool->choose(dialog, kAgentCombo, "v3-agent");
        tool->choose(dialog, kCommunityCombo, user.context);
        tool->choose(dialog, kRowCombo[0], "sysName");
        tool->choose(dialog, kRowCombo[1], "sysDescr");
        tool->click(dialog, 1);
        ASSERT_TRUE(tool->waitControl(dialog, kRowValue[1], [](const json &c) { return !c["text"].get<std::string>().empty(); }))
            << (tool->messageBoxes().empty() ? "" : tool->messageBoxes().front().dump());
        EXPECT_EQ(tool->text(dialog, kRowValue[0]), readAs(dirs, user, agent.endpoint(), "1.3.6.1.2.1.1.5.0"));
        EXPECT_EQ(tool->text(dialog, kRowValue[1]), readAs(dirs, user, agent.endpoint(), "1.3.6.1.2.1.1.1.0"));
        EXPECT_TRUE(tool->messageBoxes().empty());
        tool->click(dialog, 2);
        ASSERT_TRUE(waitUntil([&] { return !tool->dialogOpen(); }));
    }
    EXPECT_TRUE(loads(tool->pid(), "libkv_usm.so"));
    const std::string log = readFile(dirs.work() / "replies.log");
    EXPECT_NE(log.find(Agent::sysName), std::string::npos) << log;
    expectNoPassphraseIn("the response log", log);
    expectNoPassphraseIn("KV_WSOCK.LOG", readFile(dirs.windir() / "KV_WSOCK.LOG"));
    if (!leftOut.empty()) {
        std::string why;
        for (const std::string &reason : leftOut)
            why += reason + "; ";
        GTEST_SKIP() << "users left out: " << why;
    }
}

TEST_F(SnmpV3, SetChangesWhatSnmpgetThenReads)
{
    Agent agent(dirs, agentUsers());
    startTool("kv_set", "KV_SET", database(agent.port()));
    const V3User &user = kUsers[2]; // MD5 with DES
    const int dialog = tool->openDialog(mainWindow, kMenuAddress, "Object Selection");
    tool->choose(dialog, kAgentCombo, "v3-agent");
    tool->choose(dialog, kCommunityCombo, user.context);
    tool->choose(dialog, kRowCombo[0], "sysLocation");
    tool->type(dialog, kRowValue[0], "Rack 3, set over SNMPv3");
    tool->click(dialog, 1);
    ASSERT_TRUE(tool->waitControl(dialog, kRowValue[0], [](const json &c) { return c["textcolor"] == "#ff0000"; }))
        << (tool->messageBoxes().empty() ? "" : tool->messageBoxes().front().dump());
    EXPECT_EQ(readAs(dirs, user, agent.endpoint(), "1.3.6.1.2.1.1.6.0"), "Rack 3, set over SNMPv3");
    EXPECT_TRUE(tool->messageBoxes().empty());
}

// By get-next, and by get-bulk (MaxRepetitions), as SNMPv3 carries both.
TEST_F(SnmpV3, WalkOfTheSystemGroupGivesSnmpwalksIdentifiers)
{
    Agent agent(dirs, agentUsers());
    const V3User &user = kUsers[0]; // SHA-256 with AES
    std::vector<std::string> expected;
    for (const std::string &id : walkAs(dirs, user, agent.endpoint(), "1.3.6.1.2.1.1"))
        if (id != "1.3.6.1.2.1.1.1.0")
            expected.push_back(id);
    ASSERT_GT(expected.size(), 8u);
    for (const char *walkSection : {"", "[Walk]\nMaxRepetitions=10\n"}) {
        SCOPED_TRACE(walkSection);
        startTool("kv_walk", "KV_WALK", database(agent.port(), walkSection));
        const int dialog = tool->openDialog(mainWindow, 110, "MIB Walk Setup");
        tool->choose(dialog, 1002, "v3-agent");
        tool->choose(dialog, 1005, user.context);
        tool->choose(dialog, 1001, "sysDescr");
        tool->choose(dialog, 1003, "sysORUpTime.99");
        tool->click(dialog, 1);
        const auto end = tool->waitMessageBoxTitled("End of MIB Walk", 20s);
        ASSERT_TRUE(end) << (tool->messageBoxes().empty() ? "" : tool->messageBoxes().front().dump());
        tool->answer(*end);
        ASSERT_TRUE(tool->waitControl(mainWindow, 1, [](const json &c) { return c["visible"] == true; }));
        const std::string text = (*tool->control(mainWindow, 1))["text"];
        std::vector<std::string> ids;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                ids.push_back(line.substr(0, eq));
        EXPECT_EQ(ids, expected);
        tool->exitThroughMenu();
        tool.reset();
    }
}

// The walk tool shows a Report in its own box, with the same text as the other tools' boxes.
TEST_F(SnmpV3, WalkShowsAReportInItsOwnBox)
{
    Agent agent(dirs, agentUsers());
    startTool("kv_walk", "KV_WALK", database(agent.port()));
    const int dialog = tool->openDialog(mainWindow, 110, "MIB Walk Setup");
    tool->choose(dialog, 1002, "v3-agent");
    tool->choose(dialog, 1005, "nobody");
    tool->choose(dialog, 1001, "sysDescr");
    tool->choose(dialog, 1003, "sysORUpTime.99");
    tool->click(dialog, 1);
    const auto box = tool->waitMessageBoxTitled("SnmpRecvMsg", 2500ms);
    ASSERT_TRUE(box) << (tool->messageBoxes().empty() ? "" : tool->messageBoxes().front().dump());
    EXPECT_EQ((*box)["text"], "SNMPAPI_FAILURE = 23\n Report: unknown user name ");
}

// A refused Users entry ends the walk with the library's box alone: no failure box of the
// send, and no time-out after it, as nothing was sent.
TEST_F(SnmpV3, WalkWithARefusedUserShowsOneBox)
{
    Agent agent(dirs, agentUsers());
    startTool("kv_walk", "KV_WALK", database(agent.port(), "short-pass=opsha,SHA,seven77\n"));
    const int dialog = tool->openDialog(mainWindow, 110, "MIB Walk Setup");
    tool->choose(dialog, 1002, "v3-agent");
    tool->choose(dialog, 1005, "short-pass");
    tool->choose(dialog, 1001, "sysDescr");
    tool->choose(dialog, 1003, "sysORUpTime.99");
    tool->click(dialog, 1);
    const auto refused = tool->waitMessageBoxTitled("SNMPv3 User Refused");
    ASSERT_TRUE(refused) << (tool->messageBoxes().empty() ? "" : tool->messageBoxes().front().dump());
    tool->answer(*refused);
    const auto more = tool->waitMessageBox(6500ms); // the walk's time-out is 5 seconds
    EXPECT_FALSE(more) << more->dump();
}

TEST_F(SnmpV3, PollCountsRepliesAtOnePollASecond)
{
    Agent agent(dirs, agentUsers());
    startTool("kv_poll", "KV_POLL", database(agent.port()));
    const V3User &user = kUsers[1]; // SHA without privacy
    const int dialog = tool->openDialog(mainWindow, kMenuAddress, "Object Selection");
    tool->choose(dialog, kAgentCombo, "v3-agent");
    tool->choose(dialog, kCommunityCombo, user.context);
    tool->choose(dialog, kRowCombo[0], "sysUpTime");
    tool->type(dialog, 1016, "1");
    tool->click(dialog, 1);
    for (const char *count : {"1", "2", "3"})
        ASSERT_TRUE(tool->waitControl(dialog, 1020, [&](const json &c) { return c["text"] == count; }, 5s))
            << (tool->messageBoxes().empty() ? "" : tool->messageBoxes().front().dump());
    EXPECT_GE(std::stoi(tool->text(dialog, 1018)), 3);
    EXPECT_FALSE(tool->text(dialog, kRowValue[0]).empty());
    EXPECT_TRUE(tool->messageBoxes().empty());
}

// Polling with a refused Users entry: the library's box alone, and the dialog stays open.
TEST_F(SnmpV3, PollWithARefusedUserShowsOneBoxAndKeepsTheDialog)
{
    Agent agent(dirs, agentUsers());
    startTool("kv_poll", "KV_POLL", database(agent.port(), "short-pass=opsha,SHA,seven77\n"));
    const int dialog = tool->openDialog(mainWindow, kMenuAddress, "Object Selection");
    tool->choose(dialog, kAgentCombo, "v3-agent");
    tool->choose(dialog, kCommunityCombo, "short-pass");
    tool->choose(dialog, kRowCombo[0], "sysUpTime");
    tool->type(dialog, 1016, "1");
    tool->click(dialog, 1);
    const auto refused = tool->waitMessageBoxTitled("SNMPv3 User Refused");
    ASSERT_TRUE(refused);
    tool->answer(*refused);
    const auto more = tool->waitMessageBox(2500ms);
    EXPECT_FALSE(more) << more->dump();
    EXPECT_TRUE(tool->dialogOpen());
}

// snmptrap -v3 as the user, with its own engine ID, to the trap port; its state stays in the
// test's directory.
CommandResult sendV3Trap(const TestDirs &dirs, const V3User &user, const char *authPass, int port)
{
    std::vector<std::string> argv = {"env", "SNMP_PERSISTENT_DIR=" + (dirs.root() / "snmptrap").string(), "MIBS=",
                                     "snmptrap", "-Ln", "-v3", "-e", "0x8000a1b2c3d4e5f601", "-l", user.level, "-u",
                                     user.name, "-a", user.auth, "-A", authPass};
    if (*user.priv)
        argv.insert(argv.end(), {"-x", user.priv, "-X", user.privPass});
    argv.insert(argv.end(), {"127.0.0.1:" + std::to_string(port), "4242", "1.3.6.1.6.3.1.1.5.1",
                             "1.3.6.1.2.1.1.5.0", "s", "v3-trap-sender"});
    return runCommand(argv);
}

// A trap of snmptrap -v3 (authPriv, its own engine ID) is shown and reported with its security
// name where the community stands; the same with a wrong passphrase is not shown, and the
// helper's log counts it. No passphrase reaches the trap report, the helper's log or the
// programs' standard error.
TEST_F(SnmpV3, TrapsOfKnownUsersAreShownAndWrongOnesCountedInTheHelpersLog)
{
    const int trapPort = freeUdpPort();
    std::ostringstream ini;
    ini << "[Users]\n";
    for (const V3User &user : kUsers)
        ini << user.context << "=" << usersEntry(user) << "\n";
    ini << "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" << trapPort << "\n";
    dirs.writeWinFile("KV_WSNMP.INI", ini.str());
    const auto errors = dirs.root() / "stderr.txt";
    tool = std::make_unique<Program>("kv_traps", withStandardErrorTo("kv_traps", errors), dirs);
    mainWindow = tool->mainWindow("KV_TRAPS");
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); }));
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", 40010}});
    const auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", (dirs.work() / "v3traps").string()}});
    const int dialog = tool->openDialog(mainWindow, 40015, "Trap Information");

    const V3User &user = kUsers[0];
    ASSERT_EQ(sendV3Trap(dirs, user, user.authPass, trapPort).status, 0);
    ASSERT_TRUE(tool->waitControl(dialog, 1033, [](const json &c) { return c["text"] == "1"; }));
    EXPECT_EQ(tool->text(dialog, 1019), user.name);
    EXPECT_EQ(tool->text(dialog, 1032), "1.3.6.1.6.3.1.1.5.1");
    EXPECT_EQ(tool->text(dialog, 1034), "coldStart");
    EXPECT_EQ(tool->text(dialog, 1013), "4242");
    const std::string report = readFile(dirs.work() / "v3traps.log");
    EXPECT_NE(report.find(std::string("Community:") + std::string(10, ' ')), std::string::npos);
    EXPECT_NE(report.find(user.name), std::string::npos) << report;

    ASSERT_EQ(sendV3Trap(dirs, user, "a-wrong-auth-pass", trapPort).status, 0);
    const auto helperLog = dirs.windir() / "KV_WSOCK.LOG";
    ASSERT_TRUE(waitUntil([&] { return readFile(helperLog).find("1 notifications that programs dropped") != std::string::npos; }))
        << readFile(helperLog);
    EXPECT_EQ(tool->text(dialog, 1033), "1");

    // The other users' traps, at their own levels, are shown as well.
    ASSERT_EQ(sendV3Trap(dirs, kUsers[1], kUsers[1].authPass, trapPort).status, 0);
    ASSERT_EQ(sendV3Trap(dirs, kUsers[2], kUsers[2].authPass, trapPort).status, 0);
    ASSERT_TRUE(tool->waitControl(dialog, 1033, [](const json &c) { return c["text"] == "3"; }));
    EXPECT_EQ(tool->text(dialog, 1019), kUsers[2].name);

    tool->click(dialog, 2);
    tool->exitThroughMenu();
    expectNoPassphraseIn("the trap report", readFile(dirs.work() / "v3traps.log"));
    expectNoPassphraseIn("KV_WSOCK.LOG", readFile(helperLog));
    expectNoPassphraseIn("standard error", readFile(errors));
}

// snmptrap -v3 as the user at authNoPriv (SHA) from the engine.
CommandResult sendSha1Trap(const TestDirs &dirs, const std::string &user, const std::string &authPass,
                           const std::string &engine, int port)
{
    return runCommand({"env", "SNMP_PERSISTENT_DIR=" + (dirs.root() / "snmptrap").string(), "MIBS=", "snmptrap", "-Ln",
                       "-v3", "-e", engine, "-l", "authNoPriv", "-u", user, "-a", "SHA", "-A", authPass,
                       "127.0.0.1:" + std::to_string(port), "4242", "1.3.6.1.6.3.1.1.5.1"});
}

// An SNMPv2 trap of the user (SHA, at the level the passphrase gives: none, noAuthNoPriv) from
// the engine, as a device sends it.
std::vector<std::uint8_t> v3Trap(const std::string &user, const std::string &authPass,
                                 const std::vector<std::uint8_t> &engine)
{
    namespace usm = kv::snmp::usm;
    namespace v3 = kv::snmp::v3;
    kv::database::UserEntry entry;
    entry.securityName = user;
    entry.auth = authPass.empty() ? usm::AuthProtocol::None : usm::AuthProtocol::Sha1;
    entry.authPassphrase = authPass;
    std::string reason;
    const auto keys = usm::userKeys(entry, reason);
    const auto localized = keys ? usm::localize(*keys, engine, reason) : std::nullopt;
    EXPECT_TRUE(localized) << reason;
    v3::Message message;
    message.msgId = 77;
    message.security.engineId = engine;
    message.security.boots = 1;
    message.security.time = 10;
    v3::ScopedPdu scoped;
    scoped.contextEngineId = engine;
    scoped.pdu.type = kv::snmp::pdu_type::V2Trap;
    kv::snmp::VarBind upTime{{1, 3, 6, 1, 2, 1, 1, 3, 0}, {}};
    upTime.value.syntax = kv::snmp::syntax::TimeTicks;
    upTime.value.unsignedValue = 4242;
    scoped.pdu.bindings.push_back(upTime);
    return usm::protect(message, scoped, &*localized, 1);
}

// Several devices use one user name, each with its own passphrase: every entry of that name is
// tried, an entry that names an engine is the only one tried for that engine, and each trap
// that is dropped gives a line with its cause in the helper's log, summed by cause and user.
TEST_F(SnmpV3, OneUserNameOnManyDevicesAndDropsThatSayWhy)
{
    const int trapPort = freeUdpPort();
    std::ostringstream ini;
    ini << "[Users]\n"
        << "device-a=opsha,SHA,first-device-pass\n"
        << "device-b=opsha,SHA-1,second-device-pass\n"
        << "device-c=opsha,sha1,third-device-pass,,,engine=0x8000C0FFEE01\n"
        << "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" << trapPort << "\n";
    dirs.writeWinFile("KV_WSNMP.INI", ini.str());
    tool = std::make_unique<Program>("kv_traps", dirs);
    mainWindow = tool->mainWindow("KV_TRAPS");
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); }));
    const int dialog = tool->openDialog(mainWindow, 40015, "Trap Information");

    struct Shown {
        const char *passphrase;
        const char *engine;
    };
    const Shown shown[] = {
        {"first-device-pass", "0x8000a1b2c3d4e5f601"},
        {"second-device-pass", "0x8000a1b2c3d4e5f602"},
        {"third-device-pass", "0x8000c0ffee01"},
    };
    int count = 0;
    for (const Shown &trap : shown) {
        SCOPED_TRACE(trap.passphrase);
        ASSERT_EQ(sendSha1Trap(dirs, "opsha", trap.passphrase, trap.engine, trapPort).status, 0);
        ++count;
        ASSERT_TRUE(tool->waitControl(dialog, 1033, [&](const json &c) { return c["text"] == std::to_string(count); }));
    }

    // In one burst, within the second the helper gathers a summary in.
    const auto engine = [](std::uint8_t last) {
        return std::vector<std::uint8_t>{0x80, 0x00, 0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, last};
    };
    const std::vector<std::vector<std::uint8_t>> drops = {
        v3Trap("opsha", "a-wrong-passphrase", engine(0x03)),
        // A device's passphrase for another device's engine: only the tied entry is tried.
        v3Trap("opsha", "first-device-pass", {0x80, 0x00, 0xc0, 0xff, 0xee, 0x01}),
        v3Trap("opsha", "", engine(0x04)),
        v3Trap("op\x1b[2Jx", "", engine(0x05)),
    };
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(trapPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const auto &datagram : drops)
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    ::close(fd);
    const auto helperLog = dirs.windir() / "KV_WSOCK.LOG";
    const auto logged = [&](const std::string &text) { return readFile(helperLog).find(text) != std::string::npos; };
    ASSERT_TRUE(waitUntil([&] { return logged("SNMPv3 Notification Dropped: unknown user"); }, 10s)) << readFile(helperLog);
    const std::string log = readFile(helperLog);
    // The two wrong digests of one user are one summed line, with the latest engine.
    std::vector<std::string> wrongDigests;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("SNMPv3 Notification Dropped: wrong digest") != std::string::npos)
            wrongDigests.push_back(line.substr(0, line.find('\r')));
    ASSERT_EQ(wrongDigests.size(), 1u) << log;
    EXPECT_TRUE(std::regex_search(wrongDigests[0], std::regex("Dropped: wrong digest, user opsha, engine "
                                                              "0x8000(a1b2c3d4e5f603|c0ffee01), from 127\\.0\\.0\\.1:[0-9]+\\(2\\)$")))
        << wrongDigests[0];
    EXPECT_TRUE(logged("SNMPv3 Notification Dropped: level lower than the user's, user opsha, engine "
                       "0x8000a1b2c3d4e5f604, from 127.0.0.1:"))
        << log;
    EXPECT_TRUE(logged("SNMPv3 Notification Dropped: unknown user, user op\\x1b[2Jx, engine 0x8000a1b2c3d4e5f605"))
        << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "a control byte from the network reached the log";
    for (const char *secret : {"first-device-pass", "second-device-pass", "third-device-pass", "a-wrong-passphrase"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(tool->text(dialog, 1033), std::to_string(count));
}

// snmpinform -v3 as the user, without -e: it discovers the receiver's engine first.
CommandResult sendV3Inform(const TestDirs &dirs, const V3User &user, int port, int retries)
{
    std::vector<std::string> argv = {"env", "SNMP_PERSISTENT_DIR=" + (dirs.root() / "snmpinform").string(), "MIBS=",
                                     "snmpinform", "-Ln", "-v3", "-r", std::to_string(retries), "-t", "1", "-l",
                                     user.level, "-u", user.name};
    if (*user.auth)
        argv.insert(argv.end(), {"-a", user.auth, "-A", user.authPass});
    if (*user.priv)
        argv.insert(argv.end(), {"-x", user.priv, "-X", user.privPass});
    argv.insert(argv.end(), {"127.0.0.1:" + std::to_string(port), "4343", "1.3.6.1.6.3.1.1.5.3",
                             "1.3.6.1.2.1.1.5.0", "s", std::string("inform-of-") + user.name});
    return runCommand(argv);
}

// The [Engine] value of KV_ENGINE.INI.
std::string engineValue(const TestDirs &dirs, const std::string &key)
{
    std::istringstream file(readFile(dirs.windir() / "KV_ENGINE.INI"));
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1, line.find_last_not_of("\r") - key.size());
    return "";
}

// The kit answers informs as their receiving engine: snmpinform discovers its engine, and each
// inform, at every level, ends with status 0 and is shown once, also when the first answers are
// lost and the inform is sent again. The engine ID stays and its boots count up over a restart.
TEST_F(SnmpV3, InformsAreAnsweredAtEveryLevelAndShownOnce)
{
    const int trapPort = freeUdpPort();
    const V3User plain{.context = "v3-plain", .name = "opplain", .auth = "", .authPass = "", .priv = "",
                       .privPass = "", .entryAuth = "", .entryPriv = "", .level = "noAuthNoPriv"};
    std::ostringstream ini;
    ini << "[Users]\n" << plain.context << "=" << plain.name << "\n";
    for (const V3User &user : kUsers)
        ini << user.context << "=" << usersEntry(user) << "\n";
    ini << "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" << trapPort << "\n";
    dirs.writeWinFile("KV_WSNMP.INI", ini.str());
    const auto startReceiver = [&] {
        tool = std::make_unique<Program>("kv_traps", dirs);
        mainWindow = tool->mainWindow("KV_TRAPS");
        ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); }));
    };
    startReceiver();
    int dialog = tool->openDialog(mainWindow, 40015, "Trap Information");
    const auto shownCount = [&] { return tool->text(dialog, 1033); };

    const V3User *levels[] = {&plain, &kUsers[1], &kUsers[0]};
    int shown = 0;
    for (const V3User *user : levels) {
        SCOPED_TRACE(user->level);
        const CommandResult sent = sendV3Inform(dirs, *user, trapPort, 0);
        EXPECT_EQ(sent.status, 0) << sent.out;
        ++shown;
        ASSERT_TRUE(tool->waitControl(dialog, 1033, [&](const json &c) { return c["text"] == std::to_string(shown); }));
        EXPECT_EQ(tool->text(dialog, 1019), user->name);
        EXPECT_EQ(tool->text(dialog, 1032), "1.3.6.1.6.3.1.1.5.3");
    }

    // The first three answers to the inform itself are lost (discovery's Report passes): the
    // fourth sending is answered, and the inform is shown once.
    {
        const auto notDiscovery = [](const std::vector<std::uint8_t> &answer) {
            const auto decoded = kv::snmp::v3::decode(answer.data(), answer.size());
            return !(decoded.message && decoded.message->scoped &&
                     decoded.message->scoped->pdu.type == kv::snmp::pdu_type::Report);
        };
        DroppingRelay relay(trapPort, 3, notDiscovery);
        const CommandResult sent = sendV3Inform(dirs, kUsers[0], relay.port(), 3);
        EXPECT_EQ(sent.status, 0) << sent.out;
        EXPECT_EQ(relay.answersDropped(), 3);
        ++shown;
        ASSERT_TRUE(tool->waitControl(dialog, 1033, [&](const json &c) { return c["text"] == std::to_string(shown); }));
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(shownCount(), std::to_string(shown)) << "a retransmitted inform is shown once";
    }

    // A wrong passphrase is neither answered nor shown, and the helper's log says why.
    V3User wrong = kUsers[0];
    wrong.authPass = "not-the-auth-pass";
    EXPECT_NE(sendV3Inform(dirs, wrong, trapPort, 0).status, 0);
    const auto helperLog = dirs.windir() / "KV_WSOCK.LOG";
    EXPECT_TRUE(waitUntil([&] {
        return readFile(helperLog).find(std::string("SNMPv3 Notification Dropped: wrong digest, user ") + wrong.name +
                                        ", engine 0x800003e705") != std::string::npos;
    })) << readFile(helperLog);
    EXPECT_EQ(shownCount(), std::to_string(shown));
    EXPECT_EQ(readFile(helperLog).find(wrong.authPass), std::string::npos);

    const std::string id = engineValue(dirs, "ID");
    EXPECT_EQ(id.rfind("0x800003e705", 0), 0u) << id;
    EXPECT_EQ(id.size(), 2u + 2 * 13);
    EXPECT_EQ(engineValue(dirs, "Boots"), "1");
    EXPECT_EQ(std::filesystem::status(dirs.windir() / "KV_ENGINE.INI").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A new helper is the same engine, booted once more, and answers as before.
    tool->click(dialog, 2);
    tool->exitThroughMenu();
    ASSERT_TRUE(waitUntil([&] { return servingHelper(dirs) < 0; }, 15s));
    startReceiver();
    dialog = tool->openDialog(mainWindow, 40015, "Trap Information");
    EXPECT_EQ(engineValue(dirs, "ID"), id);
    EXPECT_EQ(engineValue(dirs, "Boots"), "2");
    const CommandResult again = sendV3Inform(dirs, kUsers[0], trapPort, 1);
    EXPECT_EQ(again.status, 0) << again.out;
    ASSERT_TRUE(tool->waitControl(dialog, 1033, [](const json &c) { return c["text"] == "1"; }));
}

// An agent's own SNMPv3 informs (trapsess -Ci -v3, without the receiver's engine ID) are
// answered: each is shown once and the agent does not send it again.
TEST_F(SnmpV3, AnAgentsInformsAreAnsweredAndShownOnce)
{
    const int trapPort = freeUdpPort();
    const V3User &user = kUsers[0];
    dirs.writeWinFile("KV_WSNMP.INI", std::string("[Users]\n") + user.context + "=" + usersEntry(user) +
                                          "\n[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                          std::to_string(trapPort) + "\n");
    tool = std::make_unique<Program>("kv_traps", dirs);
    mainWindow = tool->mainWindow("KV_TRAPS");
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); }));
    const int dialog = tool->openDialog(mainWindow, 40015, "Trap Information");

    DroppingRelay relay(trapPort, 0);
    std::vector<std::string> config = agentUsers();
    config.push_back(std::string("trapsess -Ci -v3 -r 5 -t 1 -l authPriv -u ") + user.name + " -a " + user.auth +
                     " -A " + user.authPass + " -x " + user.priv + " -X " + user.privPass + " 127.0.0.1:" +
                     std::to_string(relay.port()));
    Agent agent(dirs, config);
    ASSERT_TRUE(tool->waitControl(dialog, 1033, [](const json &c) { return c["text"] != "0"; }));
    EXPECT_EQ(tool->text(dialog, 1019), user.name);
    // Unanswered, each inform would come six times in the next seconds.
    std::this_thread::sleep_for(7s);
    const int shown = std::stoi(tool->text(dialog, 1033));
    EXPECT_LE(relay.forwarded(), 2 * shown + 1) << "informs sent again: " << relay.forwarded() << " for " << shown;
    EXPECT_GE(relay.answersPassed(), shown);
}

// A user the agent does not know and a wrong passphrase each fail at once, in words, through the
// tool's WinSNMP error box, well before the entity's time-out of 3 seconds; a Users entry that
// cannot be used is refused before anything is sent, naming the entry and what is wrong.
TEST_F(SnmpV3, ReportsAndRefusedUsersAreSaidInWords)
{
    Agent agent(dirs, agentUsers());
    startTool("kv_get", "KV_GET", database(agent.port(), "short-pass=opsha,SHA,seven77\n"));
    struct Case {
        const char *context;
        const char *title;
        const char *text;
    };
    const Case cases[] = {
        {"nobody", " Report: unknown user name ", "WinSNMP error in KV_GET calling SnmpRecvMsg"},
        {"wrong-pass", " Report: wrong digest (authentication failed) ", "WinSNMP error in KV_GET calling SnmpRecvMsg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.context);
        const int dialog = tool->openDialog(mainWindow, kMenuAddress, "Object Selection");
        tool->choose(dialog, kAgentCombo, "v3-agent");
        tool->choose(dialog, kCommunityCombo, c.context);
        tool->choose(dialog, kRowCombo[0], "sysName");
        const auto sent = std::chrono::steady_clock::now();
        tool->click(dialog, 1);
        const auto box = tool->waitMessageBox(5s);
        ASSERT_TRUE(box);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 2500ms);
        EXPECT_EQ((*box)["title"], c.title);
        EXPECT_EQ((*box)["text"], c.text);
        tool->answer(*box);
        EXPECT_EQ(tool->text(dialog, kRowValue[0]), "");
        // No time-out box follows.
        EXPECT_FALSE(tool->waitMessageBox(3500ms));
        tool->click(dialog, 2);
        ASSERT_TRUE(waitUntil([&] { return !tool->dialogOpen(); }));
    }

    const Case refusals[] = {
        {"short-pass", "", "Users entry \"short-pass\" of KV_WSNMP.INI: the authentication passphrase is shorter than 8 "
                           "characters.\nNothing was sent to the SNMPv3 agent."},
        {"plain", "", "Users entry \"plain\" of KV_WSNMP.INI: no Users entry names this context, and an SNMPv3 agent "
                      "needs one.\nNothing was sent to the SNMPv3 agent."},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.context);
        const int dialog = tool->openDialog(mainWindow, kMenuAddress, "Object Selection");
        tool->choose(dialog, kAgentCombo, "v3-agent");
        tool->choose(dialog, kCommunityCombo, c.context);
        tool->choose(dialog, kRowCombo[0], "sysName");
        tool->click(dialog, 1);
        const auto refused = tool->waitMessageBoxTitled("SNMPv3 User Refused");
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["text"], c.text);
        EXPECT_EQ((*refused)["icon"], "stop");
        tool->answer(*refused);
        // That box is the one the operator gets, and the dialog stays open as after any other
        // failed send: Get may be pressed again.
        EXPECT_FALSE(tool->waitMessageBox(1500ms));
        EXPECT_TRUE(tool->dialogOpen());
        tool->click(dialog, 1);
        ASSERT_TRUE(tool->waitMessageBoxTitled("SNMPv3 User Refused"));
        tool->answer(*tool->waitMessageBoxTitled("SNMPv3 User Refused"));
        EXPECT_FALSE(tool->waitMessageBox(1500ms));
        tool->click(dialog, 2);
        ASSERT_TRUE(waitUntil([&] { return !tool->dialogOpen(); }));
    }
}

} // namespace
