// End-to-end tests of SNMPv3: the request tools and the trap receiver against a real snmpd with
// users made by createUser and snmptrap -v3, each user read back with snmpget -v3.
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"

#include <gtest/gtest.h>

#include <optional>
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

const V3User kUsers[] = {
    {.context = "v3-sha256-aes", .name = "opsha256", .auth = "SHA-256", .authPass = "sha256-auth-pass",
     .priv = "AES", .privPass = "sha256-priv-pass", .entryAuth = "SHA-256", .entryPriv = "AES", .level = "authPriv"},
    {.context = "v3-sha", .name = "opsha", .auth = "SHA", .authPass = "sha-auth-pass", .priv = "", .privPass = "",
     .entryAuth = "sha", .entryPriv = "", .level = "authNoPriv"},
    {.context = "v3-md5-des", .name = "opmd5", .auth = "MD5", .authPass = "md5-auth-pass", .priv = "DES",
     .privPass = "md5-priv-pass", .entryAuth = "MD5", .entryPriv = "des", .level = "authPriv"},
    // Digests shorter than the cipher's key, so that the key is extended as snmpd extends it.
    {.context = "v3-md5-aes192", .name = "opmd5aes192", .auth = "MD5", .authPass = "md5-aes192-auth",
     .priv = "AES192", .privPass = "md5-aes192-priv", .entryAuth = "MD5", .entryPriv = "AES-192", .level = "authPriv"},
    {.context = "v3-sha-aes256", .name = "opshaaes256", .auth = "SHA", .authPass = "sha-aes256-auth",
     .priv = "AES256", .privPass = "sha-aes256-priv", .entryAuth = "SHA", .entryPriv = "aes-256", .level = "authPriv"},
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
