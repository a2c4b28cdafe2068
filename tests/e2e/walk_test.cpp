// End-to-end tests of kv_walk: the real program offscreen, driven through its automation
// channel, against a real snmpd on loopback, and against the scripted agent for what snmpd
// cannot be made to do (echoed identifiers, other error statuses, silence, late replies).
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"
#include "tests/client/scripted_agent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace kvtest;
namespace snmp = kv::snmp;

namespace {

constexpr int kMenuSaveAs = 102;
constexpr int kMenuSnapshot = 104;
constexpr int kMenuAddress = 112;
constexpr int kMenuString = 101;
constexpr int kMenuOid = 110;

constexpr int kStartCombo = 1001;
constexpr int kAgentCombo = 1002;
constexpr int kEndCombo = 1003;
constexpr int kCommunityCombo = 1005;

constexpr int kResultsWindow = 1;
constexpr int kStatusLine = 2;

constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";

// The local database: snmpd as a v1 and a v2c entity, the scripted agent, and variables.
std::string database(int agentPort, int scriptedPort)
{
    std::ostringstream ini;
    ini << "[Entities]\n"
        << "lab-agent=127.0.0.1," << agentPort << ",500,0,v1\n"
        << "lab-agent-v2=127.0.0.1," << agentPort << ",500,0,v2c\n"
        << "scripted=127.0.0.1," << scriptedPort << ",500,0,v1\n"
        << "scripted-v2=127.0.0.1," << scriptedPort << ",500,0,v2c\n"
        << "[Contexts]\n"
        << "public=\n"
        << "system-only=sysonly\n"
        << "[MIB Variables]\n"
        << "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n"
        << "sysUpTime=1.3.6.1.2.1.1.3.0,tt,ro\n"
        << "sysName=1.3.6.1.2.1.1.5.0,ds,ro\n"
        << "sysORUpTime.99=1.3.6.1.2.1.1.9.1.4.99\n"
        << "lab.0=1.3.6.99.0\n"
        << "lab.1=1.3.6.99.1\n"
        << "lab.3=1.3.6.99.3\n"
        << "lab.6=1.3.6.99.6\n"
        << "[Transport]\n"
        << "HostAddress=127.0.0.1\n"
        << "TrapPort=" << freeUdpPort() << "\n";
    return ini.str();
}

// The same database with the walk's settings.
std::string database(int agentPort, int scriptedPort, const std::string &maxRepetitions,
                     const std::string &resultsLimit)
{
    return database(agentPort, scriptedPort) + "[Walk]\nMaxRepetitions=" + maxRepetitions +
           "\nResultsLimit=" + resultsLimit + "\n";
}

// snmpd answers community sysonly with the system group alone: its MIB view ends there.
const std::vector<std::string> kSystemOnlyView = {"view systemview included .1.3.6.1.2.1.1",
                                                  "rocommunity sysonly 127.0.0.1 -V systemview"};

// A small MIB for the scripted agent: each get-next is answered with the first identifier
// after the one asked for, with an integer value; past the last, error status 2.
AgentReply nextOf(const std::vector<std::string> &mib, const ReceivedRequest &request)
{
    if (!request.message || request.message->pdu.bindings.empty())
        return silence();
    const std::vector<std::uint32_t> &asked = request.message->pdu.bindings[0].name;
    for (std::size_t i = 0; i < mib.size(); ++i)
        if (oidOf(mib[i]) > asked)
            return answer({binding(mib[i], integerValue(static_cast<std::int64_t>(i + 1)))});
    return errorReply(2, 1);
}

// get-bulk over the same MIB: max-repetitions variables after the one asked for (non-repeaters
// are not used by the walk); past the last, endOfMibView.
AgentReply bulkOf(const std::vector<std::string> &mib, const ReceivedRequest &request)
{
    if (!request.message || request.message->pdu.bindings.empty())
        return silence();
    std::vector<std::uint32_t> asked = request.message->pdu.bindings[0].name;
    std::vector<snmp::VarBind> bindings;
    for (int repetition = 0; repetition < request.message->pdu.errorIndex; ++repetition) {
        const auto next = std::find_if(mib.begin(), mib.end(), [&](const std::string &id) { return oidOf(id) > asked; });
        if (next == mib.end()) {
            bindings.push_back(binding(dottedOid(asked), exceptionValue(snmp::syntax::EndOfMibView)));
            break;
        }
        asked = oidOf(*next);
        bindings.push_back(binding(*next, integerValue(next - mib.begin() + 1)));
    }
    return answer(bindings);
}

// snmpwalk -v1 -On over a subtree: "identifier" without the leading dot, in order.
std::vector<std::string> snmpwalkIds(const Agent &agent, const std::string &root, const std::string &community = "public",
                                     const std::string &version = "1")
{
    CommandResult result = runCommand(
        {"snmpwalk", "-v" + version, "-c", community, "-On", "-r", "1", "-t", "5", agent.endpoint(), root}, 60s);
    EXPECT_EQ(result.status, 0) << result.out;
    std::vector<std::string> ids;
    std::istringstream lines(result.out);
    // SNMPv2c: the end of the view is said on a line of the last identifier, which is no variable.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(".1.", 0) == 0 && line.find("No more variables left in this MIB View") == std::string::npos)
            ids.push_back(line.substr(1, line.find(' ') - 1));
    return ids;
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class WalkTool : public ::testing::Test {
protected:
    void start(const std::string &ini)
    {
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        tool = std::make_unique<Program>("kv_walk", dirs);
        mainWindow = tool->mainWindow("KV_WALK");
    }

    void startWith(const Agent &agent) { start(database(agent.port(), scripted.port())); }

    int openDialog(int command = kMenuOid) { return tool->openDialog(mainWindow, command, "MIB Walk Setup"); }

    // Picks the entry when the list has it, else types the text.
    void set(int dialog, int comboId, const std::string &text)
    {
        auto combo = tool->control(dialog, comboId);
        ASSERT_TRUE(combo);
        const json &items = (*combo)["items"];
        auto it = std::find(items.begin(), items.end(), text);
        if (it != items.end())
            tool->choose(dialog, comboId, text);
        else
            tool->type(dialog, comboId, text);
    }

    // Opens the dialog, fills the four boxes and presses OK.
    int walk(const std::string &agent, const std::string &community, const std::string &startName,
             const std::string &endName)
    {
        int dialog = openDialog();
        set(dialog, kAgentCombo, agent);
        set(dialog, kCommunityCombo, community);
        set(dialog, kStartCombo, startName);
        set(dialog, kEndCombo, endName);
        tool->click(dialog, 1);
        return dialog;
    }

    // Waits for the box, checks its text, and presses OK.
    void expectBox(const std::string &title, const std::string &text, std::chrono::milliseconds timeout = 10s)
    {
        auto box = tool->waitMessageBoxTitled(title, timeout);
        ASSERT_TRUE(box) << "no box " << title;
        EXPECT_EQ((*box)["text"], text);
        EXPECT_EQ((*box)["buttons"], json({"OK"}));
        tool->answer(*box);
        ASSERT_TRUE(tool->waitWindowGone((*box)["hwnd"]));
    }

    json child(int id) { return *tool->control(mainWindow, id); }

    // Waits until the results window shows, and gives its text.
    std::string waitResults()
    {
        EXPECT_TRUE(tool->waitControl(mainWindow, kResultsWindow, [](const json &c) { return c["visible"] == true; }));
        return child(kResultsWindow)["text"];
    }

    int beeps() { return tool->act({{"op", "beeps"}})["count"]; }

    // The status line's count while the box that ends a walk is open (it names the reply the
    // box is about); the box is then closed.
    int countAtBox(const std::string &title, const std::string &text, std::chrono::milliseconds timeout = 60s)
    {
        auto box = tool->waitMessageBoxTitled(title, timeout);
        EXPECT_TRUE(box) << "no box " << title;
        if (!box)
            return -1;
        EXPECT_EQ((*box)["text"], text);
        const std::string status = child(kStatusLine)["text"];
        tool->answer(*box);
        EXPECT_TRUE(tool->waitWindowGone((*box)["hwnd"]));
        constexpr std::string_view kPrefix = "RequestID = ";
        return status.starts_with(kPrefix) ? std::stoi(status.substr(kPrefix.size())) : -1;
    }

    // Saves the results through "Save as..." under the path (a new file).
    void saveAs(const std::filesystem::path &path)
    {
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveAs}});
        auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
        ASSERT_TRUE(fileDialog);
        tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", path.string()}});
        ASSERT_TRUE(tool->waitWindowGone((*fileDialog)["hwnd"]));
    }

    TestDirs dirs;
    ScriptedAgent scripted;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

TEST_F(WalkTool, SystemGroupGivesTheLinesSnmpwalkListsUpToTheEnd)
{
    Agent agent(dirs);
    startWith(agent);
    // Both children are hidden until a walk shows them.
    EXPECT_EQ(child(kResultsWindow)["visible"], false);
    EXPECT_EQ(child(kStatusLine)["visible"], false);

    walk("lab-agent", "public", "sysDescr", "sysORUpTime.99");
    expectBox("End of MIB Walk", "Next OID > End OID!");
    const std::vector<std::string> lines = splitLines(waitResults());
    EXPECT_EQ(child(kStatusLine)["visible"], false);

    std::vector<std::string> expected;
    for (const std::string &id : snmpwalkIds(agent, "1.3.6.1.2.1.1"))
        if (oidOf(id) >= oidOf(kSysDescr) && oidOf(id) <= oidOf("1.3.6.1.2.1.1.9.1.4.99"))
            expected.push_back(id);
    ASSERT_GT(expected.size(), 8u);
    std::vector<std::string> ids;
    std::map<std::string, std::string> values;
    for (const std::string &line : lines) {
        const std::size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        ids.push_back(line.substr(0, eq));
        values[ids.back()] = line.substr(eq + 1);
    }
    // The walk starts at sysDescr itself: get-next from it gives the variable after it.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.front(), kSysDescr);
    expected.erase(expected.begin());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(values["1.3.6.1.2.1.1.5.0"], Agent::sysName);
    EXPECT_EQ(values["1.3.6.1.2.1.1.4.0"], Agent::sysContact);
    EXPECT_EQ(values["1.3.6.1.2.1.1.2.0"].rfind("1.3.6.1.4.1.", 0), 0u); // sysObjectID, dotted
    EXPECT_FALSE(values["1.3.6.1.2.1.1.3.0"].empty());
    EXPECT_EQ(values["1.3.6.1.2.1.1.3.0"].find_first_not_of("0123456789"), std::string::npos); // raw ticks
}

TEST_F(WalkTool, AgentsEndOfMibViewEndsTheWalkAndShowsTheResults)
{
    Agent agent(dirs, kSystemOnlyView);
    startWith(agent);
    // v1: error status 2 past the view; v2c: the endOfMibView exception, whose line is not added.
    for (const char *entity : {"lab-agent", "lab-agent-v2"}) {
        SCOPED_TRACE(entity);
        walk(entity, "system-only", "sysName", "");
        expectBox("End of MIB Walk", "End of MIB View");
        const std::string text = waitResults();
        EXPECT_EQ(text.find("endOfMibView"), std::string::npos) << text;
        EXPECT_EQ(text.find("1.3.6.1.2.1.1."), 0u) << text;
        EXPECT_GE(splitLines(text).size(), 1u);
    }
}

TEST_F(WalkTool, WholeMibStopsAfterTheLineThatPassesSixtyFourThousandBytes)
{
    Agent agent(dirs);
    startWith(agent);
    walk("lab-agent", "public", "", "");
    auto box = tool->waitMessageBoxTitled("Out of memory", 60s);
    ASSERT_TRUE(box);
    const std::string boxText = (*box)["text"];
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    const std::string text = waitResults();
    EXPECT_EQ(boxText, "nAtStr = " + std::to_string(text.size()));
    ASSERT_GT(text.size(), 64000u);

    const std::vector<std::string> lines = splitLines(text);
    EXPECT_LE(text.size() - (lines.back().size() + 2), 64000u) << "the walk went on past the limit";
    // Every line is a whole identifier, "=" and its value, in ascending order.
    std::vector<std::string> ids;
    for (const std::string &line : lines) {
        const std::size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        ids.push_back(line.substr(0, eq));
        EXPECT_LE(line.size() + 2, 256u);
        if (ids.size() > 1) {
            EXPECT_LT(oidOf(ids[ids.size() - 2]), oidOf(ids.back()));
        }
    }
    // The identifiers of 80 characters and more that snmpwalk lists within the same range
    // (tables that stay as they are while the tests run) are all there, whole.
    const std::vector<std::string> listed = snmpwalkIds(agent, "1");
    std::size_t longIds = 0;
    for (const std::string &id : listed) {
        if (id.size() < 80 || oidOf(id) > oidOf(ids.back()))
            continue;
        ++longIds;
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
    RecordProperty("identifiers of 80 characters or more", static_cast<int>(longIds));

    // Saved as collected: no header, no terminator. A name without extension gets ".log".
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveAs}});
    auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    EXPECT_EQ((*fileDialog)["filter"], json({"Kovrane Log", "*.log", "CSV files", "*.csv"}));
    EXPECT_EQ((*fileDialog)["defext"], "log");
    EXPECT_EQ((*fileDialog)["overwriteprompt"], true);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", (dirs.work() / "mib").string()}});
    ASSERT_TRUE(waitUntil([&] { return readFile(dirs.work() / "mib.log").size() == text.size(); }));
    EXPECT_EQ(readFile(dirs.work() / "mib.log"), text);
}

TEST_F(WalkTool, ScriptedRepliesEndTheWalkWithTheirBoxes)
{
    const struct {
        const char *name;
        AgentReply reply;
        const char *title;
        const char *text;
    } cases[] = {
        {"echo", echoReply(), "SNMP or MIB Error", "Next OID <= Prev OID!"},
        {"noSuchName", errorReply(2, 1), "End of MIB Walk", "End of MIB View"},
        {"genErr", errorReply(5, 1), "SNMP_ERROR", "Error of 5 in index 1"},
    };
    start(database(freeUdpPort(), scripted.port()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.otherwise(c.reply);
        const std::size_t before = scripted.requests().size();
        walk("scripted", "public", "sysDescr", "sysORUpTime.99");
        expectBox(c.title, c.text);
        // No line was added, so the posted Snapshot finds nothing to show.
        expectBox("Snapshot Error", "No data in buffer");
        EXPECT_EQ(child(kResultsWindow)["visible"], false);
        EXPECT_EQ(scripted.requests().size(), before + 1);
    }
    const std::vector<ReceivedRequest> requests = scripted.requests();
    ASSERT_TRUE(requests.front().message);
    const snmp::Pdu &first = requests.front().message->pdu;
    EXPECT_EQ(first.type, snmp::pdu_type::GetNext);
    ASSERT_EQ(first.bindings.size(), 1u);
    EXPECT_EQ(first.bindings[0].name, oidOf(kSysDescr));
    EXPECT_EQ(first.bindings[0].value, nullValue());
}

TEST_F(WalkTool, AnotherPduTypeIsShownAndHandledAsAResponse)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t) {
        AgentReply reply = nextOf(mib, request);
        reply.pduType = snmp::pdu_type::Set;
        return reply;
    });
    start(database(freeUdpPort(), scripted.port()));
    walk("scripted", "public", "", "lab.1");
    expectBox("SNMP_ERROR", "Not SNMP_PDU_RESPONSE");
    expectBox("SNMP_ERROR", "Not SNMP_PDU_RESPONSE");
    expectBox("End of MIB Walk", "Next OID > End OID!");
    EXPECT_EQ(waitResults(), "1.3.6.99.1=1\r\n");
}

TEST_F(WalkTool, SilenceTimesOutAfterFiveSecondsAndShowsNothing)
{
    start(database(freeUdpPort(), scripted.port()));
    scripted.otherwise(silence());
    const auto pressed = std::chrono::steady_clock::now();
    walk("scripted", "public", "sysDescr", "sysORUpTime.99");
    ASSERT_TRUE(scripted.waitRequests(1));
    auto box = tool->waitMessageBoxTitled("Timer Expired", 10s);
    ASSERT_TRUE(box);
    // From before OK was pressed; a window timer of 5 s may come a little early.
    const auto waited = std::chrono::steady_clock::now() - pressed;
    EXPECT_GE(waited, 4700ms);
    EXPECT_LT(waited, 8s);
    EXPECT_EQ((*box)["text"], "Request_id = 1");
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(tool->messageBoxes().empty());
    EXPECT_EQ(child(kResultsWindow)["visible"], false);
    EXPECT_EQ(child(kResultsWindow)["text"], "");
}

TEST_F(WalkTool, StatusLineCountsTheRepliesWithOneRequestOutstanding)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3", "1.3.6.99.4", "1.3.6.99.5"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t) {
        AgentReply reply = nextOf(mib, request);
        reply.delay = 400ms;
        return reply;
    });
    start(database(freeUdpPort(), scripted.port()));
    walk("scripted", "public", "", "lab.3");

    std::vector<std::string> seen;
    // The status line is read after looking for the box, so the last reading is taken with the
    // box up and holds the count the walk ended with.
    ASSERT_TRUE(waitUntil([&] {
        const bool ended = !tool->messageBoxes().empty();
        json status = child(kStatusLine);
        if (status["visible"] == true && (seen.empty() || seen.back() != status["text"]))
            seen.push_back(status["text"]);
        return ended;
    }));
    expectBox("End of MIB Walk", "Next OID > End OID!");
    std::erase(seen, "");
    // The fourth reply, past the end, is counted too before it ends the walk.
    EXPECT_EQ(seen, (std::vector<std::string>{"RequestID = 1", "RequestID = 2", "RequestID = 3", "RequestID = 4"}));
    EXPECT_EQ(waitResults(), "1.3.6.99.1=1\r\n1.3.6.99.2=2\r\n1.3.6.99.3=3\r\n");

    // Each request left only after the reply to the one before it came.
    const std::vector<ReceivedRequest> requests = scripted.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_GE(requests[i].when - requests[i - 1].when, 390ms) << i;
        // The reply sent back as the next request: it carries the received binding.
        EXPECT_EQ(requests[i].message->pdu.bindings[0].name, oidOf(mib[i - 1]));
    }
}

TEST_F(WalkTool, StartNotBelowEndBeepsAndSendsNothing)
{
    start(database(freeUdpPort(), scripted.port()));
    for (const auto &[first, last] : {std::pair{"sysDescr", "sysDescr"}, std::pair{"sysName", "sysDescr"}}) {
        SCOPED_TRACE(first);
        const int before = beeps();
        int dialog = walk("scripted", "public", first, last);
        expectBox("Request Error", "Starting OID must be lower\n\rthan Ending OID");
        EXPECT_EQ(beeps(), before + 1);
        auto still = tool->windows();
        EXPECT_TRUE(std::any_of(still.begin(), still.end(), [&](const json &w) { return w["hwnd"] == dialog; }));
        tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
        ASSERT_TRUE(tool->waitWindow([&](const json &) {
            for (const json &w : tool->windows())
                if (w["kind"] == "dialog")
                    return false;
            return true;
        }));
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(scripted.requests().empty());
    EXPECT_EQ(child(kResultsWindow)["visible"], false);
    EXPECT_EQ(child(kStatusLine)["visible"], false);
}

TEST_F(WalkTool, ALateReplyOfTheEarlierWalkIsDroppedAfterOk)
{
    // The first walk's second request is answered only after 2 s; meanwhile a second walk runs.
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t number) {
        AgentReply reply = nextOf(mib, request);
        if (number == 1)
            reply.delay = 2s;
        return reply;
    });
    start(database(freeUdpPort(), scripted.port()));
    walk("scripted", "public", "", "lab.3");
    ASSERT_TRUE(scripted.waitRequests(2));
    // The second walk: its first reply is already past its end.
    walk("scripted", "public", "", "lab.0");
    expectBox("End of MIB Walk", "Next OID > End OID!");
    expectBox("Snapshot Error", "No data in buffer");
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(tool->messageBoxes().empty());
    EXPECT_EQ(scripted.requests().size(), 3u) << "the first walk went on";
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSnapshot}});
    expectBox("Snapshot Error", "No data in buffer");
}

// Walk A asks from lab.3, walk B from the start; A's request `lateRequest` (0: its first, 1: its
// second) is answered only after walk B waits on its own request of the same number, which is
// answered later still. B's third request gets no reply, so B ends by its time-out, whose box
// gives B's own count.
TEST_F(WalkTool, ALateReplyOfTheEarlierWalkIsNotTakenByTheNextWalk)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3",
                                          "1.3.6.99.4", "1.3.6.99.5", "1.3.6.99.6"};
    start(database(freeUdpPort(), scripted.port()));
    std::size_t used = 0; // requests of the cases before
    for (std::size_t lateRequest : {0u, 1u}) {
        SCOPED_TRACE(lateRequest == 0 ? "first request" : "second request");
        const std::size_t lateA = used + lateRequest;
        const std::size_t firstB = lateA + 1;
        const std::size_t lateB = firstB + lateRequest;
        const std::size_t silentB = firstB + 2;
        scripted.otherwise([&, lateA, firstB, lateB, silentB](const ReceivedRequest &request, std::size_t number) {
            if (number >= silentB)
                return silence();
            AgentReply reply = nextOf(mib, request);
            if (number == lateA)
                reply.delay = 2s;
            if (number == lateB)
                reply.delay = 3s;
            else if (number >= firstB)
                reply.delay = 400ms; // long enough for each count to be seen on the status line
            return reply;
        });
        walk("scripted", "public", "lab.3", "lab.6");
        ASSERT_TRUE(scripted.waitRequests(lateA + 1));
        walk("scripted", "public", "", "lab.6");

        std::vector<std::string> seen;
        ASSERT_TRUE(waitUntil(
            [&] {
                json status = child(kStatusLine);
                if (status["visible"] == true && status["text"] != "" && (seen.empty() || seen.back() != status["text"]))
                    seen.push_back(status["text"]);
                return !tool->messageBoxes().empty();
            },
            15s));
        std::vector<ReceivedRequest> requests = scripted.requests();
        ASSERT_EQ(requests.size(), silentB + 1);
        // The case holds only when A's late reply came while B waited on its request.
        ASSERT_LT(requests[lateB].when, requests[lateA].when + 2s);
        expectBox("Timer Expired", "Request_id = 3");
        EXPECT_EQ(seen, (std::vector<std::string>{"RequestID = 1", "RequestID = 2"}));
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSnapshot}});
        EXPECT_EQ(waitResults(), "1.3.6.99.1=1\r\n1.3.6.99.2=2\r\n");
        // Each get-next of B asks for B's own previous reply.
        for (std::size_t i = 0; i < 2; ++i) {
            const std::optional<snmp::Message> &asked = requests[firstB + 1 + i].message;
            ASSERT_TRUE(asked && !asked->pdu.bindings.empty());
            EXPECT_EQ(asked->pdu.bindings[0].name, oidOf(mib[i]));
        }
        used = requests.size();
    }
}

TEST_F(WalkTool, AReplyToTheLatestRequestContinuesTheWalkAfterTheDialogWasCancelled)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3", "1.3.6.99.4"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t number) {
        AgentReply reply = nextOf(mib, request);
        if (number == 1)
            reply.delay = 1500ms;
        return reply;
    });
    start(database(freeUdpPort(), scripted.port()));
    walk("scripted", "public", "", "lab.3");
    ASSERT_TRUE(scripted.waitRequests(2));
    const int dialog = openDialog();
    tool->click(dialog, 2);
    expectBox("End of MIB Walk", "Next OID > End OID!");
    EXPECT_EQ(waitResults(), "1.3.6.99.1=1\r\n1.3.6.99.2=2\r\n1.3.6.99.3=3\r\n");
}

TEST_F(WalkTool, ALateReplyIsDroppedAlsoWhenTheNewRangeIsRefused)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t number) {
        AgentReply reply = nextOf(mib, request);
        if (number == 1)
            reply.delay = 1500ms;
        return reply;
    });
    start(database(freeUdpPort(), scripted.port()));
    walk("scripted", "public", "", "lab.3");
    ASSERT_TRUE(scripted.waitRequests(2));
    int dialog = walk("scripted", "public", "sysName", "sysDescr");
    expectBox("Request Error", "Starting OID must be lower\n\rthan Ending OID");
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    // The late reply neither goes on with the earlier walk nor meets the refused range, and no
    // time-out of the earlier walk comes.
    std::this_thread::sleep_for(7s);
    EXPECT_TRUE(tool->messageBoxes().empty());
    EXPECT_EQ(scripted.requests().size(), 2u);
}

// What changes while the tests run beside each other (interfaces and addresses of their
// network namespaces, sockets, connections, processes, storage) is left out of the view, so
// that two walks of it list the same identifiers.
const std::vector<std::string> kSteadyView = {
    "view steady included .1",
    "view steady excluded .1.3.6.1.2.1.2",  // interfaces
    "view steady excluded .1.3.6.1.2.1.4",  // ip
    "view steady excluded .1.3.6.1.2.1.6",  // tcp
    "view steady excluded .1.3.6.1.2.1.7",  // udp
    "view steady excluded .1.3.6.1.2.1.25", // host resources
    "view steady excluded .1.3.6.1.2.1.31", // ifMIB
    "view steady excluded .1.3.6.1.2.1.55", // ipv6
    "rocommunity steady 127.0.0.1 -V steady",
};

TEST_F(WalkTool, GetBulkWalkGivesTheLinesOfTheGetNextWalkInAboutATwentyFifthOfTheRequests)
{
    Agent agent(dirs, kSteadyView);
    const auto ids = [](const std::string &text) {
        std::vector<std::string> result;
        for (const std::string &line : splitLines(text))
            result.push_back(line.substr(0, line.find('=')));
        return result;
    };
    const struct {
        const char *name;
        const char *start;
        const char *end;
        const char *endBox;
        const char *endText;
    } ranges[] = {
        {"system group", "sysDescr", "sysORUpTime.99", "End of MIB Walk", "Next OID > End OID!"},
        {"whole MIB", "", "", "End of MIB Walk", "End of MIB View"},
    };
    for (const auto &range : ranges) {
        SCOPED_TRACE(range.name);
        std::string text[2];
        int requests[2] = {};
        for (int bulk = 0; bulk < 2; ++bulk) {
            dirs.writeWinFile("KV_WSNMP.INI", database(agent.port(), scripted.port(), bulk ? "25" : "0", "0"));
            if (!tool) {
                tool = std::make_unique<Program>("kv_walk", dirs);
                mainWindow = tool->mainWindow("KV_WALK");
            }
            walk("lab-agent-v2", "steady", range.start, range.end);
            requests[bulk] = countAtBox(range.endBox, range.endText);
            text[bulk] = waitResults();
        }
        const std::vector<std::string> lines = splitLines(text[0]);
        ASSERT_GT(lines.size(), 8u);
        EXPECT_EQ(ids(text[1]), ids(text[0]));
        // Each get-next asks for one line, the last for the end; a get-bulk for 25.
        EXPECT_EQ(requests[0], static_cast<int>(lines.size()) + 1);
        EXPECT_EQ(requests[1], static_cast<int>(lines.size() / 25) + 1) << lines.size() << " lines";
        if (std::string(range.name) == "whole MIB") {
            EXPECT_EQ(ids(text[1]), snmpwalkIds(agent, ".1", "steady", "2c"));

        } else {
            // Their values too, but for the uptime, which has moved on.
            const auto withoutUptime = [](const std::string &all) {
                std::vector<std::string> kept;
                for (const std::string &line : splitLines(all))
                    if (!line.starts_with("1.3.6.1.2.1.1.3.0="))
                        kept.push_back(line);
                return kept;
            };
            EXPECT_EQ(withoutUptime(text[1]), withoutUptime(text[0]));
        }
    }
}

TEST_F(WalkTool, GetBulkAsksAgainWithHalfTheRepetitionsOnTooBigOrAReplyTooLongDownToGetNext)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3", "1.3.6.99.4", "1.3.6.99.5"};
    // What a request got from the agent: its type and max-repetitions.
    using Asked = std::pair<std::uint8_t, std::int32_t>;
    constexpr std::uint8_t kBulk = 0xA5;
    constexpr std::uint8_t kNext = snmp::pdu_type::GetNext;
    const struct {
        const char *name;
        int largest;   // the most repetitions the agent answers; above, tooBig
        bool oversize; // above, a reply too long for the helper's 8192-byte buffer instead
        std::vector<Asked> asked;
    } cases[] = {
        {"three fit", 3, false, {{kBulk, 25}, {kBulk, 12}, {kBulk, 6}, {kBulk, 3}, {kBulk, 3}}},
        {"none fits", 0, false,
         {{kBulk, 25}, {kBulk, 12}, {kBulk, 6}, {kBulk, 3}, {kBulk, 1}, {kNext, 0}, {kNext, 0}, {kNext, 0},
          {kNext, 0}, {kNext, 0}, {kNext, 0}}},
        {"too long for the helper", 6, true, {{kBulk, 25}, {kBulk, 12}, {kBulk, 6}}},
    };
    start(database(freeUdpPort(), scripted.port(), "25", "0"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = scripted.requests().size();
        scripted.otherwise([&](const ReceivedRequest &request, std::size_t) {
            if (!request.message)
                return silence();
            const snmp::Pdu &pdu = request.message->pdu;
            if (pdu.type == kNext) {
                AgentReply reply = nextOf(mib, request);
                if (reply.errorStatus == 2) // SNMPv2c: the end of the view is an exception
                    return answer({binding(dottedOid(pdu.bindings[0].name), exceptionValue(snmp::syntax::EndOfMibView))});
                return reply;
            }
            if (pdu.errorIndex <= c.largest)
                return bulkOf(mib, request);
            if (!c.oversize)
                return errorReply(1, 0);
            AgentReply reply = bulkOf(mib, request);
            for (snmp::VarBind &bound : *reply.bindings)
                bound.value = octetValue(std::string(2000, 'x'));
            return reply;
        });
        walk("scripted-v2", "public", "", "");
        EXPECT_EQ(countAtBox("End of MIB Walk", "End of MIB View", 10s), static_cast<int>(c.asked.size()));
        EXPECT_EQ(waitResults(), "1.3.6.99.1=1\r\n1.3.6.99.2=2\r\n1.3.6.99.3=3\r\n1.3.6.99.4=4\r\n1.3.6.99.5=5\r\n");
        const std::vector<ReceivedRequest> requests = scripted.requests();
        std::vector<Asked> asked;
        for (std::size_t i = before; i < requests.size(); ++i) {
            ASSERT_TRUE(requests[i].message);
            asked.emplace_back(requests[i].message->pdu.type, requests[i].message->pdu.errorIndex);
            EXPECT_EQ(requests[i].message->pdu.errorStatus, 0) << "non-repeaters";
        }
        EXPECT_EQ(asked, c.asked);
        // The request after a tooBig asks again from the same identifier; the one after three
        // lines asks from the third.
        ASSERT_GE(requests.size(), before + 3);
        EXPECT_EQ(requests[before + 1].message->pdu.bindings.at(0).name, oidOf("0.0"));
        if (c.largest == 3) {
            EXPECT_EQ(requests[before + 4].message->pdu.bindings.at(0).name, oidOf(mib[2]));
            EXPECT_EQ(requests[before + 4].message->pdu.bindings.at(0).value, nullValue());
        }
    }
}

TEST_F(WalkTool, SettingsThatAreNoNumberInRangeLeaveTheDefaultsAndAreSaid)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3", "1.3.6.99.4"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t) {
        return request.message && request.message->pdu.type == 0xA5 ? bulkOf(mib, request) : nextOf(mib, request);
    });
    const std::filesystem::path said = dirs.root() / "stderr.txt";
    dirs.writeWinFile("KV_WSNMP.INI", database(freeUdpPort(), scripted.port()));
    tool = std::make_unique<Program>("kv_walk", withStandardErrorTo("kv_walk", said), dirs);
    mainWindow = tool->mainWindow("KV_WALK");
    const struct {
        const char *entity;
        const char *maxRepetitions;
        const char *resultsLimit;
        std::uint8_t type; // of the walk's requests
        const char *said;  // on standard error; empty: nothing
    } cases[] = {
        {"scripted-v2", "25", "", 0xA5, ""},
        {"scripted", "25", "", snmp::pdu_type::GetNext, ""}, // SNMPv1 has no get-bulk
        {"scripted-v2", " 25 \t", "", 0xA5, ""},                 // blanks around the number
        {"scripted-v2", "abc", "", snmp::pdu_type::GetNext,
         "kv_walk: KV_WSNMP.INI [Walk] MaxRepetitions=abc is no number from 0 to 1000; 0 is used\n"},
        {"scripted-v2", "1001", "", snmp::pdu_type::GetNext,
         "kv_walk: KV_WSNMP.INI [Walk] MaxRepetitions=1001 is no number from 0 to 1000; 0 is used\n"},
        {"scripted-v2", "-1", "12x", snmp::pdu_type::GetNext,
         "kv_walk: KV_WSNMP.INI [Walk] MaxRepetitions=-1 is no number from 0 to 1000; 0 is used\n"
         "kv_walk: KV_WSNMP.INI [Walk] ResultsLimit=12x is no number from 0 to 2147483647; 64000 is used\n"},
    };
    std::string saidSoFar;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " " + c.maxRepetitions);
        dirs.writeWinFile("KV_WSNMP.INI", database(freeUdpPort(), scripted.port(), c.maxRepetitions, c.resultsLimit));
        const std::size_t before = scripted.requests().size();
        walk(c.entity, "public", "", "lab.3");
        expectBox("End of MIB Walk", "Next OID > End OID!");
        EXPECT_EQ(waitResults(), "1.3.6.99.1=1\r\n1.3.6.99.2=2\r\n1.3.6.99.3=3\r\n");
        const std::vector<ReceivedRequest> requests = scripted.requests();
        ASSERT_GT(requests.size(), before);
        for (std::size_t i = before; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].message->pdu.type, c.type) << i - before;
        saidSoFar += c.said;
        EXPECT_EQ(readFile(said), saidSoFar);
    }
}

TEST_F(WalkTool, ResultsLimitStopsAfterTheLineThatPassesIt)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3", "1.3.6.99.4", "1.3.6.99.5"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t) { return nextOf(mib, request); });
    // Each line is 14 bytes: the third passes 30, and the second only reaches 28.
    start(database(freeUdpPort(), scripted.port(), "0", "30"));
    walk("scripted", "public", "", "");
    expectBox("Out of memory", "nAtStr = 42");
    EXPECT_EQ(waitResults(), "1.3.6.99.1=1\r\n1.3.6.99.2=2\r\n1.3.6.99.3=3\r\n");
    EXPECT_EQ(scripted.requests().size(), 3u);
}

TEST_F(WalkTool, ANameEndingInCsvIsSavedAsOneRowALine)
{
    scripted.otherwise([&](const ReceivedRequest &, std::size_t number) {
        const std::vector<snmp::VarBind> mib[] = {
            {binding("1.3.6.99.1", octetValue("plain"))},
            {binding("1.3.6.99.2", octetValue("a,b"))},
            {binding("1.3.6.99.3", octetValue("say \"hi\"=now"))},
            {binding("1.3.6.99.4", octetValue("two\r\nlines"))},
            {binding("1.3.6.99.5", integerValue(-7))},
        };
        return number < std::size(mib) ? answer(mib[number]) : errorReply(2, 1);
    });
    start(database(freeUdpPort(), scripted.port()));
    walk("scripted", "public", "", "");
    expectBox("End of MIB Walk", "End of MIB View");
    const std::string text = waitResults();
    EXPECT_EQ(text, "1.3.6.99.1=plain\r\n1.3.6.99.2=a,b\r\n1.3.6.99.3=say \"hi\"=now\r\n"
                    "1.3.6.99.4=two\r\nlines\r\n1.3.6.99.5=-7\r\n");
    for (const char *name : {"walk.csv", "WALK.CSV"}) {
        SCOPED_TRACE(name);
        saveAs(dirs.work() / name);
        EXPECT_EQ(readFile(dirs.work() / name), "1.3.6.99.1,plain\r\n"
                                                "1.3.6.99.2,\"a,b\"\r\n"
                                                "1.3.6.99.3,\"say \"\"hi\"\"=now\"\r\n"
                                                "1.3.6.99.4,\"two\r\nlines\"\r\n"
                                                "1.3.6.99.5,-7\r\n");
        EXPECT_EQ(waitResults(), text);
    }
    // Any other name gets the lines as collected.
    saveAs(dirs.work() / "walk.txt");
    EXPECT_EQ(readFile(dirs.work() / "walk.txt"), text);
}

TEST_F(WalkTool, WinSnmpThatCannotStartIsShownBeforeTheWindowAndTheToolGoesOn)
{
    // The hub's directory cannot be made below a runtime "directory" that is a plain file.
    std::filesystem::path notADirectory = dirs.root() / "not-a-directory";
    std::ofstream(notADirectory) << "";
    dirs.writeWinFile("KV_WSNMP.INI", database(freeUdpPort(), scripted.port()));
    Program broken("kv_walk", dirs, {{"XDG_RUNTIME_DIR", notADirectory.string()}});
    for (const char *call : {"SnmpOpen", "SnmpStrToEntity"}) {
        SCOPED_TRACE(call);
        auto box = broken.waitMessageBoxTitled(call, 15s);
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["text"], "SNMPAPI_FAILURE");
        for (const json &w : broken.windows()) {
            if (w["class"] == "KV_WALK" && w["kind"] == "window") {
                EXPECT_EQ(w["visible"], false) << "the window shows only after the session set-up";
            }
        }
        broken.act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    }
    auto main = broken.waitWindow([](const json &w) { return w["class"] == "KV_WALK" && w["visible"] == true; });
    ASSERT_TRUE(main);
    EXPECT_TRUE(broken.running());
}

TEST_F(WalkTool, SnapshotBeforeAnyWalkBeeps)
{
    start(database(freeUdpPort(), scripted.port()));
    const int before = beeps();
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSnapshot}});
    expectBox("Snapshot Error", "No data in buffer");
    EXPECT_EQ(beeps(), before + 1);
}

TEST_F(WalkTool, SavingReplacesAnExistingFileAndNamesAFileItCannotCreate)
{
    const std::vector<std::string> mib = {"1.3.6.99.1", "1.3.6.99.2", "1.3.6.99.3", "1.3.6.99.4"};
    scripted.otherwise([&](const ReceivedRequest &request, std::size_t) { return nextOf(mib, request); });
    start(database(freeUdpPort(), scripted.port()));
    walk("scripted", "public", "", "lab.3");
    expectBox("End of MIB Walk", "Next OID > End OID!");
    const std::string text = waitResults();
    ASSERT_EQ(text, "1.3.6.99.1=1\r\n1.3.6.99.2=2\r\n1.3.6.99.3=3\r\n");

    const std::filesystem::path file = dirs.work() / "walk.log";
    std::ofstream(file) << "an older walk, longer than this one\r\n...\r\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveAs}});
    auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", file.string()}});
    auto prompt = tool->waitMessageBox();
    ASSERT_TRUE(prompt);
    tool->act({{"op", "answer"}, {"hwnd", (*prompt)["hwnd"]}, {"button", "Yes"}});
    ASSERT_TRUE(waitUntil([&] { return readFile(file) == text; }));
    // Readable by its owner only, as the trap log is, whatever mode the old file had.
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A file that cannot be created (procfs takes no new files, not even from root), and one
    // that takes no bytes (a link to /dev/full): each is named in a box, and the results are
    // still shown.
    const std::string full = (dirs.work() / "full.log").string();
    std::filesystem::create_symlink("/dev/full", full);
    const struct {
        std::string path;
        bool exists;
        std::string text;
    } failures[] = {{"/proc/kv_walk_test.log", false, "Cannot create /proc/kv_walk_test.log"},
                    {full, true, "Cannot write " + full}};
    for (const auto &f : failures) {
        SCOPED_TRACE(f.path);
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveAs}});
        fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
        ASSERT_TRUE(fileDialog);
        tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", f.path}});
        if (f.exists) {
            prompt = tool->waitMessageBoxTitled("Save As");
            ASSERT_TRUE(prompt);
            tool->act({{"op", "answer"}, {"hwnd", (*prompt)["hwnd"]}, {"button", "Yes"}});
        }
        auto box = tool->waitMessageBoxTitled("Save Error");
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["text"], f.text);
        EXPECT_EQ((*box)["icon"], "exclamation");
        tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
        EXPECT_EQ(waitResults(), text);
    }
}

TEST_F(WalkTool, ResultsFollowTheWindowAndScreenshotsAreWritten)
{
    Agent agent(dirs);
    startWith(agent);

    int dialog = openDialog(kMenuAddress);
    EXPECT_EQ((*tool->control(dialog, kAgentCombo))["focus"], true);
    set(dialog, kAgentCombo, "lab-agent");
    set(dialog, kCommunityCombo, "public");
    set(dialog, kStartCombo, "sysDescr");
    set(dialog, kEndCombo, "");
    expectScreenshot(*tool, dialog, "kv_walk-dialog.png");
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});
    ASSERT_TRUE(waitUntil([&] {
        json status = child(kStatusLine);
        return status["visible"] == true && status["text"] != "";
    }));
    expectScreenshot(*tool, mainWindow, "kv_walk-status.png");
    json status = child(kStatusLine);
    EXPECT_EQ(status["x"], 0);
    EXPECT_EQ(status["y"], 0);
    EXPECT_EQ(status["w"], 180);
    EXPECT_EQ(status["h"], 30);

    auto box = tool->waitMessageBoxTitled("Out of memory", 60s);
    ASSERT_TRUE(box);
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    waitResults();
    expectScreenshot(*tool, mainWindow, "kv_walk-results.png");

    tool->act({{"op", "move"}, {"hwnd", mainWindow}, {"x", 30}, {"y", 40}, {"w", 500}, {"h", 320}});
    ASSERT_TRUE(waitUntil([&] {
        json results = child(kResultsWindow);
        json geometry = tool->act({{"op", "geometry"}, {"hwnd", mainWindow}});
        return results["w"].get<int>() < geometry["w"].get<int>() && results["w"].get<int>() > 400;
    }));
    json results = child(kResultsWindow);
    EXPECT_EQ(results["x"], 0);
    EXPECT_EQ(results["y"], 0);
    EXPECT_EQ(child(kStatusLine)["w"], 180);
    EXPECT_EQ(child(kStatusLine)["h"], 30);
    EXPECT_EQ(results["readonly"], true);

    // The dialog's boxes come back with the remembered choices; a typed one (-1) stays empty.
    dialog = openDialog(kMenuString);
    EXPECT_EQ((*tool->control(dialog, kCommunityCombo))["focus"], true);
    EXPECT_EQ((*tool->control(dialog, kAgentCombo))["text"], "lab-agent");
    EXPECT_EQ((*tool->control(dialog, kStartCombo))["text"], "sysDescr");
    EXPECT_EQ((*tool->control(dialog, kEndCombo))["text"], "");
    // Opening the dialog emptied and hid both windows.
    EXPECT_EQ(child(kResultsWindow)["visible"], false);
    EXPECT_EQ(child(kResultsWindow)["text"], "");
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
}

} // namespace

namespace {

// kv_wsnmp --import-mib in the test's Windows directory: the names of the module go to its
// KV_MIBNAMES.TXT.
void importModule(const TestDirs &dirs, const std::string &file)
{
    const CommandResult result = runCommand(
        {"/usr/bin/env", "KV_WINDIR=" + dirs.windir().string(), programPath("kv_wsnmp"), "--import-mib", file});
    ASSERT_EQ(result.status, 0) << result.out;
}

// The walk's own lines between two identifiers the database names.
std::string withRanges(std::string ini)
{
    const std::string section = "[MIB Variables]\n";
    ini.insert(ini.find(section) + section.size(), "memStart=1.3.6.1.4.1.2021.4\nmemEnd=1.3.6.1.4.1.2021.4.99\n"
                                                   "ifStart=1.3.6.1.2.1.2.2\nifEnd=1.3.6.1.2.1.2.2.1.3\n");
    return ini;
}

} // namespace

// [Walk] Names=1: each identifier as the longest prefix a module names (an import's, the kit's
// base modules') and the numbers left; without it the same walk gives the dotted lines.
TEST_F(WalkTool, NamesWritesTheIdentifiersAsTheNamesFilesNameThem)
{
    Agent agent(dirs);
    importModule(dirs, "/usr/share/snmp/mibs/UCD-SNMP-MIB.txt");
    const std::string ini = withRanges(database(agent.port(), scripted.port()));
    start(ini);

    walk("lab-agent", "public", "memStart", "memEnd");
    expectBox("End of MIB Walk", "Next OID > End OID!");
    const std::vector<std::string> dotted = splitLines(waitResults());
    ASSERT_GT(dotted.size(), 5u);
    for (const std::string &line : dotted)
        EXPECT_EQ(line.rfind("1.3.6.1.4.1.2021.4.", 0), 0u) << line;

    dirs.writeWinFile("KV_WSNMP.INI", ini + "[Walk]\nNames=1\n");
    walk("lab-agent", "public", "memStart", "memEnd");
    expectBox("End of MIB Walk", "Next OID > End OID!");
    const std::vector<std::string> named = splitLines(waitResults());
    EXPECT_EQ(named.size(), dotted.size());
    for (const std::string &line : named)
        EXPECT_EQ(line.rfind("UCD-SNMP-MIB::mem", 0), 0u) << line;
    EXPECT_NE(std::find(named.begin(), named.end(),
                        "UCD-SNMP-MIB::memTotalReal.0=" + agent.read("1.3.6.1.4.1.2021.4.5.0", "-OqvU")),
              named.end());
    saveAs(dirs.work() / "named.csv");
    const std::string csv = readFile(dirs.work() / "named.csv");
    EXPECT_EQ(csv.rfind("UCD-SNMP-MIB::mem", 0), 0u) << csv;
    EXPECT_NE(csv.find("\r\nUCD-SNMP-MIB::memTotalReal.0,"), std::string::npos) << csv;

    // The interfaces table by the kit's own IF-MIB.
    walk("lab-agent", "public", "ifStart", "ifEnd");
    expectBox("End of MIB Walk", "Next OID > End OID!");
    const std::vector<std::string> interfaces = splitLines(waitResults());
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), "IF-MIB::ifIndex.1=1"), interfaces.end());
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), "IF-MIB::ifDescr.1=" + agent.read("1.3.6.1.2.1.2.2.1.2.1")),
              interfaces.end());
}
