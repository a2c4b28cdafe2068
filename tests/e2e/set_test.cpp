// End-to-end tests of kv_set: the real program offscreen, driven through its automation
// channel, against a real snmpd on loopback, and against the scripted agent for what snmpd
// cannot be made to do (a given error status, silence, late replies) and to read the wire.
#include "common/winsnmp.h"
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"
#include "tests/client/message_pump.h"
#include "tests/client/scripted_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

using namespace kvtest;
using namespace kvtest::object_selection;

namespace {

constexpr int kMenuAbout = 100;
constexpr int kMenuHelp = 102;
constexpr int kMenuExit = 103;

constexpr int kSetButton = 1;

constexpr char kRed[] = "#ff0000";
constexpr char kGreen[] = "#00ff00";

// The test's variables live under 1.3.6.1.4.1.999.1, one per type keyword.
std::string privateOid(int n)
{
    return "1.3.6.1.4.1.999.1." + std::to_string(n) + ".0";
}

// A local database naming the agent on agentPort (entities "lab-agent", "Silent-agent" with a
// policy time-out of 350 hundredths, and "Quick-agent" with 1), and the variables.
std::string database(int agentPort)
{
    std::ostringstream ini;
    ini << "[Entities]\n"
        << "lab-agent=127.0.0.1," << agentPort << ",500,0,v1\n"
        << "Silent-agent=127.0.0.1," << agentPort << ",350,0,v1\n"
        << "Quick-agent=127.0.0.1," << agentPort << ",1,0,v1\n"
        << "[Contexts]\n"
        << "public=\n"
        << "Private=private\n"
        << "[MIB Variables]\n"
        << "sysContact=1.3.6.1.2.1.1.4.0,ds,rw\n"
        << "sysLocation=1.3.6.1.2.1.1.6.0,DS,RW\n"
        << "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n"
        << "noAccessField=1.3.6.1.2.1.1.5.0,ds\n"
        << "typeLeftOut=1.3.6.1.2.1.1.5.0,,rw\n"
        << "aCounter=" << privateOid(1) << ",c32,rw\n"
        << "aString=" << privateOid(2) << ",ds,rw\n"
        << "anInteger=" << privateOid(3) << ",int,rw\n"
        << "anOid=" << privateOid(4) << ",oid,rw\n"
        << "anOctets=" << privateOid(5) << ",os,rw\n"
        << "aTicks=" << privateOid(6) << ",tt,rw\n"
        << "anAddress=" << privateOid(7) << ",ip,rw\n"
        << "[Errors]\n"
        << "SNMPErrorLogFileName=\n"
        << "WINSNMPErrorLogFileName=\n"
        << "[Transport]\n"
        << "HostAddress=127.0.0.1\n"
        << "TrapPort=" << freeUdpPort() << "\n";
    return ini.str();
}

// The BER form of a dotted identifier, written out here by hand so that the wire is checked
// against the encoding rules rather than against the kit's own encoder.
std::vector<std::uint8_t> berOid(const std::string &dotted)
{
    std::vector<std::uint32_t> ids = oidOf(dotted);
    std::vector<std::uint8_t> content{static_cast<std::uint8_t>(ids[0] * 40 + ids[1])};
    for (std::size_t i = 2; i < ids.size(); ++i) {
        std::vector<std::uint8_t> digits{static_cast<std::uint8_t>(ids[i] & 0x7F)};
        for (std::uint32_t rest = ids[i] >> 7; rest != 0; rest >>= 7)
            digits.insert(digits.begin(), static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
        content.insert(content.end(), digits.begin(), digits.end());
    }
    content.insert(content.begin(), {0x06, static_cast<std::uint8_t>(content.size())});
    return content;
}

bool contains(const std::vector<std::uint8_t> &bytes, const std::vector<std::uint8_t> &part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

std::string hex(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    char pair[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    return text;
}

class SetTool : public ::testing::Test {
protected:
    void start(const std::string &ini)
    {
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        tool = std::make_unique<Program>("kv_set", dirs);
        mainWindow = tool->mainWindow("KV_SET");
    }

    int openDialog(int command = kMenuAddress) { return tool->openDialog(mainWindow, command, "Object Selection"); }

    // Chooses the variable of a row and types its value.
    void fillRow(int dialog, int row, const std::string &variable, const std::string &value)
    {
        tool->choose(dialog, kRowCombo[row], variable);
        tool->type(dialog, kRowValue[row], value);
    }

    void pressSet(int dialog) { tool->click(dialog, kSetButton); }

    json field(int dialog, int id)
    {
        auto control = tool->control(dialog, id);
        return control ? *control : json::object();
    }

    bool waitReleased(int dialog)
    {
        return tool->waitControl(dialog, kSetButton, [](const json &c) { return c["pushed"] == false; });
    }

    TestDirs dirs;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

TEST_F(SetTool, SetChangesTheAgentsVariablesAndShowsTheReturnedValueInRed)
{
    Agent agent(dirs);
    start(database(agent.port()));
    int dialog = openDialog();
    tool->choose(dialog, kAgentCombo, "lab-agent");
    tool->choose(dialog, kCommunityCombo, "Private");
    fillRow(dialog, 0, "sysContact", "noc@kv-test.invalid");
    fillRow(dialog, 1, "sysLocation", "Rack 7, row B");
    EXPECT_EQ(field(dialog, kRowValue[0])["textcolor"], kGreen);
    pressSet(dialog);

    ASSERT_TRUE(tool->waitControl(dialog, kRowValue[0], [](const json &c) { return c["textcolor"] == kRed; }));
    EXPECT_EQ(field(dialog, kRowValue[0])["text"], "noc@kv-test.invalid");
    EXPECT_EQ(field(dialog, kRowValue[1])["text"], "Rack 7, row B");
    EXPECT_TRUE(waitReleased(dialog));
    EXPECT_EQ(agent.read("1.3.6.1.2.1.1.4.0"), "noc@kv-test.invalid");
    EXPECT_EQ(agent.read("1.3.6.1.2.1.1.6.0"), "Rack 7, row B");
    EXPECT_TRUE(tool->messageBoxes().empty());

    // Clicking into a value field makes the fields take input again, painted green.
    tool->act({{"op", "focus"}, {"hwnd", dialog}, {"id", kRowValue[1]}});
    EXPECT_TRUE(tool->waitControl(dialog, kRowValue[1], [](const json &c) { return c["textcolor"] == kGreen; }));
    EXPECT_TRUE(tool->waitControl(dialog, kRowValue[0], [](const json &c) { return c["textcolor"] == kGreen; }));
}

// Every type keyword as it goes on the wire: a set PDU with the chosen community, and each
// binding with the tag and bytes of its value.
TEST_F(SetTool, TypedValuesGoOnTheWireWithTheirKeywordsTags)
{
    ScriptedAgent agent;
    agent.otherwise(echoReply());
    start(database(agent.port()));
    int dialog = openDialog();
    tool->choose(dialog, kCommunityCombo, "Private");

    struct Row {
        const char *variable;
        const char *text;
        int oid;
        std::vector<std::uint8_t> value; // tag, length, content
    };
    const std::vector<std::vector<Row>> requests = {
        {{"aCounter", "4294967295", 1, {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
         {"aString", "Lab", 2, {0x04, 0x03, 'L', 'a', 'b'}},
         {"anInteger", " -12abc", 3, {0x02, 0x01, 0xF4}},
         {"anOid", "1.3.6.1.4.1.999", 4, {0x06, 0x07, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x87, 0x67}},
         {"anOctets", "", 5, {0x04, 0x01, 0x00}}},
        {{"aTicks", "100", 6, {0x43, 0x01, 0x64}},
         {"anAddress", "10.0.0.1", 7, {0x05, 0x00}},
         {"anInteger", "abc", 3, {0x02, 0x01, 0x00}},
         {"anInteger", "4294967295", 3, {0x02, 0x01, 0xFF}},
         {"aCounter", "-1", 1, {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}},
    };
    const char *firstShown[] = {"4294967295", "100"};
    for (std::size_t r = 0; r < requests.size(); ++r) {
        SCOPED_TRACE(r);
        for (int row = 0; row < 5; ++row)
            fillRow(dialog, row, requests[r][row].variable, requests[r][row].text);
        pressSet(dialog);
        ASSERT_TRUE(agent.waitRequests(r + 1));
        const ReceivedRequest request = agent.requests()[r];
        ASSERT_TRUE(request.message);
        EXPECT_EQ(request.message->pdu.type, 0xA3);
        EXPECT_EQ(request.message->community, std::vector<std::uint8_t>({'p', 'r', 'i', 'v', 'a', 't', 'e'}));
        ASSERT_EQ(request.message->pdu.bindings.size(), 5u);
        for (int row = 0; row < 5; ++row) {
            const Row &expected = requests[r][row];
            SCOPED_TRACE(expected.variable);
            EXPECT_EQ(dottedOid(request.message->pdu.bindings[row].name), privateOid(expected.oid));
            std::vector<std::uint8_t> wire = berOid(privateOid(expected.oid));
            wire.insert(wire.end(), expected.value.begin(), expected.value.end());
            EXPECT_TRUE(contains(request.bytes, wire)) << hex(wire) << " not in " << hex(request.bytes);
        }
        // Row 1 shows the value the agent returned, in the library's text.
        ASSERT_TRUE(tool->waitControl(dialog, kRowValue[0], [&](const json &c) { return c["text"] == firstShown[r]; }));
        EXPECT_TRUE(waitReleased(dialog));
    }
    EXPECT_TRUE(tool->messageBoxes().empty());
}

TEST_F(SetTool, ErrorStatusIsReportedAndNoFieldChanges)
{
    ScriptedAgent agent;
    agent.script({errorReply(17, 1)});
    start(database(agent.port()));
    int dialog = openDialog();
    fillRow(dialog, 0, "aString", "first");
    fillRow(dialog, 1, "anInteger", "2");
    pressSet(dialog);
    auto box = tool->waitMessageBoxTitled("notWritable in Variable #1");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "SNMP error in KV_SET");
    EXPECT_EQ((*box)["owner"], mainWindow);
    tool->answer(*box);
    EXPECT_TRUE(waitReleased(dialog));
    EXPECT_EQ(field(dialog, kRowValue[0])["text"], "first");
    EXPECT_EQ(field(dialog, kRowValue[1])["text"], "2");
    EXPECT_EQ(field(dialog, kRowValue[0])["textcolor"], kGreen);
}

TEST_F(SetTool, SilenceTimesOutAfterThePolicyTimeOutAndSetWaitsMeanwhile)
{
    ScriptedAgent agent;
    start(database(agent.port()));
    int dialog = openDialog();
    tool->choose(dialog, kAgentCombo, "Silent-agent");
    fillRow(dialog, 0, "aString", "unheard");
    pressSet(dialog);
    auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(tool->waitControl(dialog, kSetButton, [](const json &c) { return c["pushed"] == true; }));
    // A second press while the request is outstanding does nothing.
    pressSet(dialog);

    auto box = tool->waitMessageBoxTitled("TimeOut");
    ASSERT_TRUE(box);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 3500ms);
    EXPECT_EQ((*box)["text"], "No Response from SNMP Agent.\n3  seconds timeout is expired.");
    EXPECT_EQ((*box)["owner"], mainWindow);
    EXPECT_EQ((*box)["buttons"], json({"OK"}));
    EXPECT_EQ(field(dialog, kSetButton)["pushed"], false);
    tool->answer(*box);
    EXPECT_EQ(agent.requests().size(), 1u);
}

// A reply that comes after its request's time-out is dropped, both while nothing is outstanding
// and while the next request waits: only the reply of the request outstanding is shown.
TEST_F(SetTool, LateRepliesAreDroppedAndOnlyTheOutstandingRequestsReplyShows)
{
    ScriptedAgent agent;
    const std::string name = privateOid(2);
    agent.script({
        // First request: answered after its time-out (3.5 s) and before the next "Set".
        AgentReply{.bindings = std::vector{binding(name, octetValue("late one"))}, .delay = 4500ms},
        // Second: answered late, while the third waits for its own, slower reply.
        AgentReply{.bindings = std::vector{binding(name, octetValue("late two"))}, .delay = 5000ms},
        AgentReply{.bindings = std::vector{binding(name, octetValue("fresh"))}, .delay = 2000ms},
    });
    start(database(agent.port()));
    int dialog = openDialog();
    tool->choose(dialog, kAgentCombo, "Silent-agent");
    fillRow(dialog, 0, "aString", "typed");

    pressSet(dialog);
    auto box = tool->waitMessageBoxTitled("TimeOut");
    ASSERT_TRUE(box);
    tool->answer(*box);
    std::this_thread::sleep_for(2s); // the late reply arrives meanwhile
    EXPECT_EQ(agent.datagramsSent(), 1u);
    EXPECT_EQ(field(dialog, kRowValue[0])["text"], "typed");
    EXPECT_TRUE(tool->messageBoxes().empty());

    pressSet(dialog);
    box = tool->waitMessageBoxTitled("TimeOut");
    ASSERT_TRUE(box);
    tool->answer(*box);
    pressSet(dialog); // the third request goes out before the second's late reply comes
    ASSERT_TRUE(agent.waitRequests(3));
    ASSERT_TRUE(tool->waitControl(dialog, kRowValue[0], [](const json &c) { return c["text"] != "typed"; }, 5s));
    EXPECT_EQ(field(dialog, kRowValue[0])["text"], "fresh");
    EXPECT_EQ(agent.datagramsSent(), 3u);
    EXPECT_TRUE(tool->messageBoxes().empty());
}

TEST_F(SetTool, VariableWithoutWriteAccessIsRefusedAndNothingIsSent)
{
    ScriptedAgent agent;
    agent.otherwise(echoReply());
    start(database(agent.port()));
    int dialog = openDialog();
    for (const char *variable : {"sysDescr", "noAccessField", "typeLeftOut"}) {
        SCOPED_TRACE(variable);
        // The refused variable is the second binding: the first is fine.
        fillRow(dialog, 0, "aString", "x");
        fillRow(dialog, 1, variable, "y");
        pressSet(dialog);
        auto box = tool->waitMessageBoxTitled("MIB Validation Failure");
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["text"], "No write access to this variable");
        EXPECT_EQ((*box)["owner"], mainWindow);
        tool->answer(*box);
        EXPECT_TRUE(waitReleased(dialog));
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(agent.requests().empty());
}

// An identifier value that is no identifier would go out as an empty OBJECT IDENTIFIER, which
// agents drop unanswered: it is refused before anything is sent.
TEST_F(SetTool, IdentifierValueThatIsNoIdentifierIsRefused)
{
    ScriptedAgent agent;
    agent.otherwise(echoReply());
    start(database(agent.port()));
    int dialog = openDialog();
    fillRow(dialog, 0, "anOid", "not.an.oid");
    pressSet(dialog);
    auto box = tool->waitMessageBoxTitled(" Invalid OID parameter ");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "WinSNMP error in KV_SET calling SnmpStrToOid");
    tool->answer(*box);
    EXPECT_TRUE(waitReleased(dialog));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(agent.requests().empty());
}

TEST_F(SetTool, SetWithoutAChosenVariableSaysSo)
{
    ScriptedAgent agent;
    start(database(agent.port()));
    int dialog = openDialog();
    // Text typed into a row's field is no chosen variable, even when it names one.
    tool->act({{"op", "type"}, {"hwnd", dialog}, {"id", kRowCombo[0]}, {"text", "aString"}});
    pressSet(dialog);
    auto box = tool->waitMessageBoxTitled("NOOP");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "No variables chosen");
    EXPECT_EQ((*box)["owner"], dialog);
    tool->answer(*box);
    EXPECT_EQ(field(dialog, kSetButton)["pushed"], false);
    EXPECT_TRUE(agent.requests().empty());
}

// The used entries of the library's tables, summed over every copy the test's hub serves, as
// a copy of the library in the test process itself reads them.
class TableUsage {
public:
    explicit TableUsage(const TestDirs &dirs)
    {
        setenv("KV_WINDIR", dirs.windir().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dirs.runtime().c_str(), 1);
        ensureApplication();
        smiUINT32 major, minor, level, mode, retransmit;
        started_ = SnmpStartup(&major, &minor, &level, &mode, &retransmit) != SNMPAPI_FAILURE;
    }
    ~TableUsage()
    {
        if (started_)
            SnmpCleanup();
    }
    KvWSnmpStatus read() const
    {
        KvWSnmpStatus status{};
        EXPECT_EQ(KVWSNMPGETSTATUS(&status), SNMPAPI_SUCCESS);
        return status;
    }
    // The usage once every copy has reported its latest (each reports a few times a second).
    KvWSnmpStatus settled() const
    {
        std::this_thread::sleep_for(1s);
        return read();
    }
    bool started() const { return started_; }

private:
    bool started_ = false;
};

TEST_F(SetTool, EveryHandleOfASetIsReleased)
{
    ScriptedAgent agent;
    // 100 answered sets, then 100 that time out.
    agent.otherwise([](const ReceivedRequest &, std::size_t n) { return n < 100 ? echoReply() : silence(); });
    start(database(agent.port()));
    TableUsage usage(dirs);
    ASSERT_TRUE(usage.started());
    int dialog = openDialog();
    fillRow(dialog, 0, "aString", "same text");
    fillRow(dialog, 1, "anOid", "1.3.6.1.4.1.999");
    fillRow(dialog, 2, "aCounter", "7");
    const KvWSnmpStatus before = usage.settled();
    ASSERT_EQ(before.sessions.used, 1);

    for (int i = 0; i < 100; ++i) {
        pressSet(dialog);
        ASSERT_TRUE(agent.waitRequests(i + 1)) << i;
        ASSERT_TRUE(waitReleased(dialog)) << i;
    }
    tool->choose(dialog, kAgentCombo, "Quick-agent");
    for (int i = 0; i < 100; ++i) {
        pressSet(dialog);
        auto box = tool->waitMessageBoxTitled("TimeOut");
        ASSERT_TRUE(box) << i;
        tool->answer(*box);
        ASSERT_TRUE(waitReleased(dialog)) << i;
    }
    auto lastSend = std::chrono::steady_clock::now();
    ASSERT_TRUE(agent.waitRequests(200));

    const KvWSnmpStatus after = usage.settled();
    EXPECT_EQ(after.sessions.used, before.sessions.used);
    EXPECT_EQ(after.entities.used, before.entities.used);
    EXPECT_EQ(after.contexts.used, before.contexts.used);
    EXPECT_EQ(after.pdus.used, before.pdus.used);
    EXPECT_EQ(after.vbls.used, before.vbls.used);

    // The hub keeps an unanswered request deliverable for 60 s after its last send.
    std::this_thread::sleep_until(lastSend + 60s);
    EXPECT_TRUE(waitUntil([&] { return usage.read().sendRecv.used == before.sendRecv.used; }, 15s))
        << usage.read().sendRecv.used << " pending, " << before.sendRecv.used << " before";
    EXPECT_TRUE(tool->messageBoxes().empty());
}

// Where the template puts each control, in dialog units (x, y, width, height).
const TemplateControl kTemplate[] = {
    {-1, "Agent Address:", 1, 6, 50, 8},       {kAgentCombo, "", 70, 4, 139, 0},
    {-1, "Community String:", 1, 22, 67, 8},   {kCommunityCombo, "", 70, 20, 139, 0},
    {-1, "  1", 0, 50, 8, 8},                  {1001, "", 14, 48, 90, 0},
    {1, "Set", 75, 133, 50, 14},               {2, "Cancel", 134, 133, 50, 14},
    {1000, "", 112, 96, 140, 12},              {-1, "Input OID", 44, 35, 30, 8},
    {-1, "Input Value", 158, 35, 48, 8},       {1008, "", 112, 48, 140, 12},
    {-1, "  2", 0, 66, 8, 8},                  {1009, "", 14, 64, 90, 0},
    {1010, "", 112, 64, 140, 12},              {-1, "  3", 0, 82, 8, 8},
    {1011, "", 14, 80, 90, 0},                 {1012, "", 112, 80, 140, 12},
    {-1, "  4", 0, 98, 8, 8},                  {1013, "", 14, 96, 90, 0},
    {-1, "  5", 0, 114, 8, 8},                 {1014, "", 14, 114, 90, 0},
    {1015, "", 112, 114, 140, 12},
};

TEST_F(SetTool, MenuDialogLayoutAndScreenshots)
{
    ScriptedAgent agent;
    agent.otherwise(echoReply());
    start(database(agent.port()));
    expectScreenshot(*tool, mainWindow, "kv_set-main.png");

    json menu = tool->act({{"op", "menu"}, {"hwnd", mainWindow}});
    std::vector<std::tuple<std::string, std::string, int>> items;
    for (const json &item : menu["items"])
        items.emplace_back(item["popup"], item["text"], item["id"]);
    EXPECT_EQ(items, (std::vector<std::tuple<std::string, std::string, int>>{
                         {"&File", "E&xit", kMenuExit},
                         {"&Agent", "Address...", kMenuAddress},
                         {"&Community", "String...", kMenuString},
                         {"&Object", "OID...", kMenuOid},
                         {"&Help", "&Contents", kMenuHelp},
                         {"&Help", "&About...", kMenuAbout}}));

    // Each command opens the dialog on its own field, with the first agent and community of
    // the sorted lists chosen and no variable chosen in any row.
    for (auto [command, focused] : {std::pair{kMenuAddress, kAgentCombo}, std::pair{kMenuString, kCommunityCombo},
                                    std::pair{kMenuOid, kRowCombo[0]}}) {
        SCOPED_TRACE(command);
        int dialog = openDialog(command);
        EXPECT_EQ(field(dialog, focused)["focus"], true);
        EXPECT_EQ(field(dialog, kAgentCombo)["text"], "lab-agent");
        EXPECT_EQ(field(dialog, kCommunityCombo)["text"], "Private");
        for (int combo : kRowCombo)
            EXPECT_EQ(field(dialog, combo)["sel"], -1);
        tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
        ASSERT_TRUE(waitUntil([&] { return !tool->dialogOpen(); }));
    }

    int dialog = openDialog();
    fillRow(dialog, 0, "aString", "shown in red");
    fillRow(dialog, 1, "anInteger", "42");
    pressSet(dialog);
    ASSERT_TRUE(tool->waitControl(dialog, kRowValue[0], [](const json &c) { return c["textcolor"] == kRed; }));
    expectScreenshot(*tool, dialog, "kv_set-dialog.png");

    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsTemplate(
        *tool, dialog, kTemplate, [](const json &c, const TemplateControl &) { EXPECT_EQ(c["visible"], true); }));
}

// The dialog closed while a request is outstanding: the reply is still taken off the session,
// and the reopened dialog shows the wait on its own "Set" button, then works as before.
TEST_F(SetTool, ReplyAfterTheDialogClosedIsTakenAndTheToolGoesOn)
{
    ScriptedAgent agent;
    agent.script({AgentReply{.delay = 1500ms}});
    agent.otherwise(echoReply());
    start(database(agent.port()));
    int dialog = openDialog();
    fillRow(dialog, 0, "aString", "before closing");
    pressSet(dialog);
    ASSERT_TRUE(agent.waitRequests(1));
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    ASSERT_TRUE(waitUntil([&] { return !tool->dialogOpen(); }));
    dialog = openDialog(kMenuOid);
    EXPECT_EQ(field(dialog, kSetButton)["pushed"], true);
    EXPECT_TRUE(waitReleased(dialog));
    EXPECT_EQ(field(dialog, kRowValue[0])["text"], "");
    EXPECT_TRUE(tool->messageBoxes().empty());

    fillRow(dialog, 0, "aString", "after reopening");
    pressSet(dialog);
    ASSERT_TRUE(tool->waitControl(dialog, kRowValue[0], [](const json &c) { return c["textcolor"] == kRed; }));
    EXPECT_EQ(field(dialog, kRowValue[0])["text"], "after reopening");
    EXPECT_EQ(agent.requests().size(), 2u);
}

TEST_F(SetTool, ExitDuringAWaitStopsTheTimerAndEndsWithCodeZero)
{
    ScriptedAgent agent;
    start(database(agent.port()));
    int dialog = openDialog();
    tool->choose(dialog, kAgentCombo, "Silent-agent");
    fillRow(dialog, 0, "aString", "never answered");
    pressSet(dialog);
    ASSERT_TRUE(agent.waitRequests(1));
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    ASSERT_TRUE(waitUntil([&] { return !tool->dialogOpen(); }));
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    EXPECT_EQ(tool->waitExit(10s), 0);
}

} // namespace
