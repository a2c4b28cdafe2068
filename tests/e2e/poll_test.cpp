// End-to-end tests of kv_poll: the real program offscreen, driven through its automation
// channel, against a real snmpd on loopback and, for what no real agent does (replies out of
// order, duplicates, another PDU type, more bindings than asked for), the scripted agent.
#include "platform/winsnmp/entity_address.h"
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"
#include "tests/client/scripted_agent.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace kvtest;
using namespace kvtest::object_selection;
namespace snmp = kv::snmp;

namespace {

// Runs kv_poll as a separate program and checks what its dialog, graph and CSV file show for
// replies the tests arrange. A test makes its agent first, since the port goes into the database
// text, then writes the database and starts the tool. startPolling() fills the dialog and presses
// Start; the test then waits on a counter or a row before reading anything that depends on it.
// Window handles belong to one run of the program, so mainWindow is set again whenever tool is
// replaced.
constexpr int kMenuExit = 103;
constexpr int kMenuRecord = 104;
constexpr int kMenuHelp = 102;
constexpr int kMenuAbout = 100;

// One button works both ways: its text is "Start" when idle and "Stop" while polling. Tests click
// the same id to begin and to end a run, and read the text to learn which state holds.
constexpr int kStartButton = 1;
constexpr int kCancelButton = 2;
constexpr int kFrequency = 1016;
constexpr int kPolls = 1018;
constexpr int kReplies = 1020;
// This control is a child of the main window, whereas the ids above belong to the dialog, so it is
// looked up with a different handle.
constexpr int kGraph = 200;

constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";
constexpr char kSysUpTime[] = "1.3.6.1.2.1.1.3.0";

// Agents: "lab-agent" is snmpd, "scripted" the scripted agent (either port may be 0: unused).
std::string database(int agentPort, int scriptedPort)
{
    std::ostringstream ini;
    ini << "[Entities]\n"
        << "lab-agent=127.0.0.1," << agentPort << ",500,0,v1\n"
        << "scripted=127.0.0.1," << scriptedPort << ",500,0,v1\n"
        << "[Contexts]\n"
        << "public=\n"
        << "[MIB Variables]\n"
        << "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n"
        << "sysUpTime=1.3.6.1.2.1.1.3.0,tt,ro\n"
        << "sysContact=1.3.6.1.2.1.1.4.0,ds,rw\n"
        << "sysName=1.3.6.1.2.1.1.5.0,ds,rw\n"
        << "sysLocation=1.3.6.1.2.1.1.6.0,ds,rw\n"
        << "ifInOctets=1.3.6.1.2.1.2.2.1.10.1,c32,ro\n"
        << "ifSpeed=1.3.6.1.2.1.2.2.1.5.1,int,ro\n"
        << "[Transport]\n"
        << "HostAddress=127.0.0.1\n"
        << "TrapPort=" << freeUdpPort() << "\n";
    return ini.str();
}

// Removes one pair of quotes, and only when both ends have one. The size check matters for a lone
// quote: it is front and back at once and would otherwise come out as an empty string.
std::string stripQuotes(std::string text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// "d,h:m:s.hh" back to hundredths of a second; -1 for any other form (a padded field included).
long ticksOf(const std::string &text)
{
    std::smatch m;
    // Each field is 0 or a number without a leading zero, so "0,0:0:5.7" matches and
    // "0,00:00:05.07" gives -1. The form limits the fields after the days to two digits but does
    // not check their range: 75 minutes would pass.
    static const std::regex form(R"((0|[1-9]\d*),(0|[1-9]\d?):(0|[1-9]\d?):(0|[1-9]\d?)\.(0|[1-9]\d?))");
    if (!std::regex_match(text, m, form))
        return -1;
    // A day has 8640000 hundredths, an hour 360000 and a minute 6000, so "0,0:1:2.3" gives 6000 +
    // 200 + 3 = 6203. The last field is a plain count: ".3" means 3 hundredths, not 30.
    return std::stol(m[1]) * 8640000 + std::stol(m[2]) * 360000 + std::stol(m[3]) * 6000 +
           std::stol(m[4]) * 100 + std::stol(m[5]);
}

// The records of an RFC 4180 file whose lines end in CR LF: each a list of its fields.
std::vector<std::vector<std::string>> csvRecords(const std::string &text)
{
    // Walks the text once with a single state, inside or outside quotes. Commas and line ends
    // separate only outside, so a quoted field may contain both. The result is the finished
    // records; a rest after the last CR LF is reported but not returned.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character. This case has
            // to come before the closing one, or the field would end at the first of the pair. The
            // extra step of i skips the second quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The last field of a line has no comma after it, so the line end pushes it. A line
            // "a," therefore gives two fields, the second empty, and a blank line gives one empty
            // field.
            fields.push_back(field);
            records.push_back(fields);
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c; // a bare LF or CR stays in the field, and fails the comparison that reads it
        }
    }
    // A file cut off in mid-line leaves something in field or fields. Empty text passes this check
    // and yields no records, so callers also compare the number of records.
    EXPECT_TRUE(field.empty() && fields.empty()) << "the file does not end with CR LF";
    return records;
}

// The rate a graph shows between two counter readings taken at two tick counts.
double rateOf(std::uint64_t delta, std::uint32_t from, std::uint32_t to)
{
    // The unsigned 32-bit difference stays right when the tick count wraps: from 4294967290 to 10
    // is 16 ticks. The factor 1000 turns milliseconds into a rate per second, so 500 counted over
    // 1000 ticks gives 500. The two tick counts must differ, as their difference is the divisor.
    return static_cast<double>(delta) * 1000.0 / static_cast<std::uint32_t>(to - from);
}

// Answers every binding of a request with its own identifier as text, so a row shows what it
// asked for.
AgentReply namesAnswered(const ReceivedRequest &request, std::size_t)
{
    // The order of the request is kept, so the n-th value answers the n-th variable asked for. A
    // request without a message gets an answer with no bindings.
    std::vector<snmp::VarBind> bindings;
    if (request.message)
        for (const snmp::VarBind &b : request.message->pdu.bindings)
            bindings.push_back({b.name, octetValue(dottedOid(b.name))});
    return answer(bindings);
}

// Carries one binding whatever was asked for. The tests that use it choose a single row, so the
// text in the top row tells which reply was accepted last.
AgentReply numbered(const std::string &text)
{
    return answer({binding(kSysDescr, octetValue(text))});
}

// Google Test builds a new fixture for each test, so every test has its own folders object and its
// own run of the program. Tests that loop over cases go further and replace the program for each
// case.
class PollTool : public ::testing::Test {
protected:
    // The database is written before the program is created, so the tool finds it from its first
    // look. The main window's handle comes last, and the menu commands of the test go to it.
    void start(const std::string &ini)
    {
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        tool = std::make_unique<Program>("kv_poll", dirs);
        mainWindow = tool->mainWindow("KV_POLL");
    }

    // The Address, String and OID commands all lead to the dialog of this title. The command
    // decides which control gets the focus, so a test that does not care about that can use the
    // default.
    int openDialog(int command = kMenuAddress) { return tool->openDialog(mainWindow, command, "Object Selection"); }

    // Waits until the dialog is gone, so that a following openDialog() cannot pick up the old one.
    // A failed ASSERT leaves just this helper; the calling test goes on unless it wraps the call
    // in ASSERT_NO_FATAL_FAILURE.
    void cancelDialog(int dialog)
    {
        tool->click(dialog, kCancelButton);
        ASSERT_TRUE(waitUntil([&] { return !tool->dialogOpen(); }));
    }

    // Picks the agent, "public", the variables from row 1 down and the frequency, and presses
    // Start.
    void startPolling(int dialog, const std::string &agent, const std::vector<std::string> &rows,
                      const std::string &frequency = "1")
    {
        // Must be called while idle, since the same button would stop a running poll. Rows beyond
        // the given names keep the choices they had, and gaps between rows need choose() directly.
        // Nothing is waited for here: the caller waits for the effect it needs.
        tool->choose(dialog, kAgentCombo, agent);
        tool->choose(dialog, kCommunityCombo, "public");
        for (std::size_t i = 0; i < rows.size(); ++i)
            tool->choose(dialog, kRowCombo[i], rows[i]);
        tool->type(dialog, kFrequency, frequency);
        tool->click(dialog, kStartButton);
    }

    // The comparison is exact, so a counter has to be seen while it holds the value. With one poll
    // a second there is time for that; a count that the run has already passed can only time out.
    bool waitText(int dialog, int id, const std::string &expected, std::chrono::milliseconds timeout = 10s)
    {
        return tool->waitControl(dialog, id, [&](const json &c) { return c["text"] == expected; }, timeout);
    }

    // std::stoi throws when the text does not begin with a number, which Google Test reports as a
    // failure of the test.
    int number(int dialog, int id) { return std::stoi(tool->text(dialog, id)); }

    // File > Record to CSV... into the work folder's file of that name.
    void recordTo(const std::string &name)
    {
        // The command does not start the recording by itself: it brings up a file dialog, whose
        // filter, default extension and overwrite prompt are checked before the path is given.
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuRecord}});
        auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
        ASSERT_TRUE(fileDialog);
        EXPECT_EQ((*fileDialog)["filter"], json::array({"CSV files", "*.csv"}));
        EXPECT_EQ((*fileDialog)["defext"], "csv");
        EXPECT_EQ((*fileDialog)["overwriteprompt"], true);
        tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", (dirs.work() / name).string()}});
        // The check mark is the sign that the recording is on. Waiting for it here means that
        // polling started after this call is recorded from its first reply.
        ASSERT_TRUE(waitUntil([&] { return recording(); }));
    }

    // Asks the program for its menu each time instead of remembering what was clicked. A menu
    // without the item also gives false, so the first test pins the item and its id.
    bool recording()
    {
        const json menu = tool->act({{"op", "menu"}, {"hwnd", mainWindow}});
        for (const json &item : menu["items"])
            if (item["id"] == kMenuRecord)
                return item["checked"] == true;
        return false;
    }

    // The panels of the main window's graph.
    json graph() { return tool->act({{"op", "graph"}, {"hwnd", mainWindow}, {"id", kGraph}})["panels"]; }

    // Members are destroyed in reverse order: the program goes before the folders it works in.
    // Moving tool above dirs would turn that round.
    TestDirs dirs;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

TEST_F(PollTool, FirstOpeningShowsDefaultsAndStartWithoutVariablesSendsNothing)
{
    ScriptedAgent agent;
    start(database(0, agent.port()));

    json menu = tool->act({{"op", "menu"}, {"hwnd", mainWindow}});
    std::vector<std::pair<std::string, int>> items;
    for (const json &item : menu["items"])
        items.emplace_back(item["text"], item["id"]);
    // Comparing the whole list pins the order, the ampersands and the ids together, and an added
    // or missing item fails as well.
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"Record to CSV...", kMenuRecord},
                                                                 {"E&xit", kMenuExit},
                                                                 {"Address...", kMenuAddress},
                                                                 {"String...", kMenuString},
                                                                 {"OID...", kMenuOid},
                                                                 {"&Contents", kMenuHelp},
                                                                 {"&About...", kMenuAbout}}));

    // Pairs each command with the control that should have the focus. The defaults must be the
    // same at all three openings, which also shows that cancelling leaves nothing behind.
    const struct {
        int command;
        int focused;
    } openings[] = {{kMenuAddress, kAgentCombo}, {kMenuString, kCommunityCombo}, {kMenuOid, kRowCombo[0]}};
    for (const auto &opening : openings) {
        SCOPED_TRACE(opening.command);
        int dialog = openDialog(opening.command);
        // Nothing has been chosen yet: "lab-agent" is the first entry of the database's [Entities]
        // section and "public" its single context. The variable rows get no such default.
        EXPECT_EQ((*tool->control(dialog, kAgentCombo))["text"], "lab-agent");
        EXPECT_EQ((*tool->control(dialog, kCommunityCombo))["text"], "public");
        for (int combo : kRowCombo)
            EXPECT_EQ((*tool->control(dialog, combo))["sel"], -1);
        EXPECT_EQ(tool->text(dialog, kFrequency), "8");
        EXPECT_EQ(tool->text(dialog, kPolls), "0");
        EXPECT_EQ(tool->text(dialog, kReplies), "0");
        EXPECT_EQ(tool->text(dialog, kStartButton), "Start");
        EXPECT_EQ((*tool->control(dialog, opening.focused))["focus"], true);
        cancelDialog(dialog);
    }

    int dialog = openDialog();
    // Text typed into a row is no choice.
    tool->type(dialog, kRowCombo[0], "sysNa");
    tool->click(dialog, kStartButton);
    auto box = tool->waitMessageBoxTitled("Please, Select At Least One Variable");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "No Variables Chosen");
    // The box is owned by the main window, although the dialog is what led to it.
    EXPECT_EQ((*box)["owner"], mainWindow);
    tool->answer(*box);
    // An event that must not happen cannot be waited for. The pause gives a wrongly started poll
    // time to show itself in the button, the counter or the agent's list of requests.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(tool->text(dialog, kStartButton), "Start");
    EXPECT_EQ(tool->text(dialog, kPolls), "0");
    EXPECT_TRUE(agent.requests().empty());
}

TEST_F(PollTool, PollsSnmpdAndRequestIdsGoOnAcrossStopAndStart)
{
    Agent agent(dirs);
    start(database(agent.port(), 0));
    int dialog = openDialog();

    // A 10-second period: the first request goes out at once, not at the first tick.
    startPolling(dialog, "lab-agent", {"sysUpTime", "sysDescr"}, "10");
    // The limit of 5 seconds is half the period, so a tool that sent its first request at the
    // first tick would fail here.
    ASSERT_TRUE(waitText(dialog, kPolls, "1", 5s));
    ASSERT_TRUE(waitText(dialog, kReplies, "1", 5s));
    EXPECT_EQ(tool->text(dialog, kStartButton), "Stop");
    // The order matters: the row is read before snmpget asks for the same variable, so the shown
    // uptime cannot be above the later one. The option -Oqvt prints the uptime as a bare number of
    // hundredths, the unit ticksOf() returns.
    long shown = ticksOf(tool->text(dialog, kRowValue[0]));
    CommandResult uptime =
        runCommand({"snmpget", "-v1", "-c", "public", "-Oqvt", "-r", "1", "-t", "2", agent.endpoint(), kSysUpTime});
    ASSERT_EQ(uptime.status, 0);
    ASSERT_GE(shown, 0) << tool->text(dialog, kRowValue[0]);
    EXPECT_LE(shown, std::stol(uptime.out));
    EXPECT_LT(std::stol(uptime.out) - shown, 100); // within a second
    CommandResult descr =
        runCommand({"snmpget", "-v1", "-c", "public", "-Oqv", "-r", "1", "-t", "2", agent.endpoint(), kSysDescr});
    EXPECT_EQ(tool->text(dialog, kRowValue[1]), stripQuotes(descr.out));
    // Two snmpget runs have gone by and the count is still 1, because the next tick is ten seconds
    // after the start.
    EXPECT_EQ(tool->text(dialog, kPolls), "1");

    tool->click(dialog, kStartButton); // Stop
    ASSERT_TRUE(waitText(dialog, kStartButton, "Start"));

    // Counters from 0 again; the new requests carry ids above the ones accepted before, so
    // their replies count at once. The uptime moves with every reply.
    tool->type(dialog, kFrequency, "1");
    tool->click(dialog, kStartButton);
    ASSERT_TRUE(waitText(dialog, kReplies, "1", 5s));
    EXPECT_EQ(tool->text(dialog, kPolls), "1");
    // Collects one uptime per accepted reply. Each round waits for the exact count and then reads
    // the row, before the next reply a second later can replace it.
    std::vector<long> seen = {ticksOf(tool->text(dialog, kRowValue[0]))};
    for (int reply = 2; reply <= 3; ++reply) {
        ASSERT_TRUE(waitText(dialog, kReplies, std::to_string(reply), 5s));
        seen.push_back(ticksOf(tool->text(dialog, kRowValue[0])));
        EXPECT_GT(seen.back(), seen[seen.size() - 2]);
        // One period is 100 hundredths. The margin of 60 allows for timers that fire late on a
        // busy machine, yet still tells one period from none or two.
        EXPECT_NEAR(seen.back() - seen[seen.size() - 2], 100, 60); // one period apart
    }
    // At least 3, not exactly 3: another poll may have gone out whose reply has not been counted
    // yet.
    EXPECT_GE(number(dialog, kPolls), 3);
    EXPECT_TRUE(tool->messageBoxes().empty());
}

TEST_F(PollTool, OnlyRepliesNewerThanTheLastAcceptedCount)
{
    ScriptedAgent agent;
    // The first reply is held back until the second has gone: it arrives late and is dropped.
    AgentReply first = numbered("first");
    first.hold = true;
    AgentReply second = numbered("second");
    second.releaseHeld = true;
    agent.script({first, second});
    // The index n counts the scripted requests too, from 0. After two scripted replies the first
    // text made here is "reply-2", which the wait below relies on.
    agent.otherwise([](const ReceivedRequest &, std::size_t n) { return numbered("reply-" + std::to_string(n)); });
    start(database(0, agent.port()));
    int dialog = openDialog();
    startPolling(dialog, "scripted", {"sysDescr"});

    ASSERT_TRUE(waitText(dialog, kRowValue[0], "second"));
    // By the third reply the late first one has come and gone.
    ASSERT_TRUE(waitText(dialog, kRowValue[0], "reply-2"));
    // The agent has sent "first", "second" and "reply-2", three datagrams, but the counter says 2:
    // the late one is neither shown nor counted.
    EXPECT_GE(agent.datagramsSent(), 3u);
    EXPECT_EQ(tool->text(dialog, kReplies), "2");
    tool->click(dialog, kStartButton);
}

TEST_F(PollTool, LateReplyOfAnEarlierRunIsNotShown)
{
    ScriptedAgent agent;
    AgentReply late = numbered("earlier run");
    // The delays set the order of events. Stop and Start fit into the first 600 ms. The new run's
    // first request gets no answer, its second goes out a second later and is answered 1500 ms
    // after that, so the late reply meets a run that has accepted nothing yet.
    late.delay = 600ms;
    agent.script({late, silence()});
    agent.otherwise([](const ReceivedRequest &, std::size_t n) {
        AgentReply reply = numbered("reply-" + std::to_string(n));
        reply.delay = 1500ms; // well after the late one
        return reply;
    });
    start(database(0, agent.port()));
    int dialog = openDialog();
    startPolling(dialog, "scripted", {"sysDescr"});
    ASSERT_TRUE(waitText(dialog, kPolls, "1"));
    tool->click(dialog, kStartButton); // Stop before the reply
    ASSERT_TRUE(waitText(dialog, kStartButton, "Start"));
    tool->click(dialog, kStartButton); // and Start again: this run's first request goes unanswered
    // Silence sends no datagram, so the first one the agent sends is the late reply. Waiting for
    // it is better than a fixed time; the 200 ms after it let the tool take the reply in before
    // the row is read.
    ASSERT_TRUE(waitUntil([&] { return agent.datagramsSent() >= 1; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), "");
    EXPECT_EQ(tool->text(dialog, kReplies), "0");
    ASSERT_TRUE(waitText(dialog, kReplies, "1"));
    // The agent counts requests across both runs: index 0 was the first run's, index 1 the
    // unanswered one, so the first accepted reply carries index 2.
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), "reply-2");
    tool->click(dialog, kStartButton);
}

TEST_F(PollTool, DuplicateRepliesCountOnce)
{
    ScriptedAgent agent;
    AgentReply first = numbered("first");
    first.copies = 3;
    agent.script({first});
    agent.otherwise([](const ReceivedRequest &, std::size_t n) { return numbered("reply-" + std::to_string(n)); });
    start(database(0, agent.port()));
    int dialog = openDialog();
    startPolling(dialog, "scripted", {"sysDescr"});

    ASSERT_TRUE(waitText(dialog, kRowValue[0], "reply-1"));
    // Three copies of "first" and one "reply-1" make four datagrams. The tool accepts two of them,
    // one for each request.
    EXPECT_EQ(agent.datagramsSent(), 4u);
    EXPECT_EQ(tool->text(dialog, kReplies), "2");
    tool->click(dialog, kStartButton);
}

TEST_F(PollTool, ReplyBindingsFillTheRowsFromTheTop)
{
    // The identifiers count up from 1.3.6.1.2.1.1.1.0 without regard to the request. In the first
    // case the second binding is named ...2.0 while row 2 asked for sysName, ...5.0, and its value
    // must still land in row 2: rows fill by position, not by name.
    auto values = [](std::vector<std::string> texts) {
        std::vector<snmp::VarBind> bindings;
        for (std::size_t i = 0; i < texts.size(); ++i)
            bindings.push_back(binding("1.3.6.1.2.1.1." + std::to_string(i + 1) + ".0", octetValue(texts[i])));
        return answer(bindings);
    };
    // The expected rows are those after the last reply. In the first case "x" and "y" replace "a"
    // and "b", while "c" remains from the first reply because the second has nothing for row 3.
    const struct {
        const char *what;
        std::vector<std::string> rows;
        std::vector<AgentReply> replies;
        std::vector<std::string> shown;
    } cases[] = {
        {"two bindings for three rows: the third keeps its value",
         {"sysDescr", "sysName", "sysContact"},
         {values({"a", "b", "c"}), values({"x", "y"})},
         {"x", "y", "c", "", ""}},
        {"seven bindings: five are shown",
         {"sysDescr"},
         {values({"v1", "v2", "v3", "v4", "v5", "v6", "v7"})},
         {"v1", "v2", "v3", "v4", "v5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAgent agent;
        agent.script(c.replies);
        TestDirs caseDirs;
        caseDirs.writeWinFile("KV_WSNMP.INI", database(0, agent.port()));
        // start() writes into the fixture's folders, so each case builds its program here with
        // folders of its own. Rows and last choices of the previous case cannot leak into this
        // one.
        tool = std::make_unique<Program>("kv_poll", caseDirs);
        auto main = tool->waitWindow([](const json &w) { return w["class"] == "KV_POLL" && w["kind"] == "window"; });
        ASSERT_TRUE(main);
        mainWindow = (*main)["hwnd"];
        int dialog = openDialog();
        startPolling(dialog, "scripted", c.rows);
        ASSERT_TRUE(waitText(dialog, kReplies, std::to_string(c.replies.size())));
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(tool->text(dialog, kRowValue[row]), c.shown[row]) << "row " << row + 1;
        tool->click(dialog, kStartButton);
        // tool belongs to the fixture and would outlive caseDirs, which ends with this round.
        // Resetting it here ends the program while its folders still exist.
        tool.reset();
    }
}

TEST_F(PollTool, RowsChosenWithGapsAskForTheirOwnVariables)
{
    ScriptedAgent agent;
    agent.otherwise(namesAnswered);
    start(database(0, agent.port()));
    int dialog = openDialog();
    // startPolling() fills rows from the top, so rows 2 and 4 are chosen one by one. The community
    // is left at its default, "public".
    tool->choose(dialog, kAgentCombo, "scripted");
    tool->choose(dialog, kRowCombo[1], "sysName");
    tool->choose(dialog, kRowCombo[3], "sysContact");
    tool->type(dialog, kFrequency, "1");
    tool->click(dialog, kStartButton);
    ASSERT_TRUE(waitText(dialog, kReplies, "1"));
    tool->click(dialog, kStartButton);
    // The reply holds two bindings, and they go to rows 2 and 4, the rows that were asked for.
    // Rows without a variable stay empty instead of taking values by plain position.
    const std::vector<std::string> shown = {"", "1.3.6.1.2.1.1.5.0", "", "1.3.6.1.2.1.1.4.0", ""};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(tool->text(dialog, kRowValue[row]), shown[row]) << "row " << row + 1;
    // Looks at the wire as well: empty rows are left out of the request, not sent as empty
    // bindings, and the others keep the order of the rows.
    auto requests = agent.requests();
    ASSERT_FALSE(requests.empty());
    ASSERT_TRUE(requests[0].message);
    std::vector<std::string> asked;
    for (const snmp::VarBind &b : requests[0].message->pdu.bindings)
        asked.push_back(dottedOid(b.name));
    EXPECT_EQ(asked, (std::vector<std::string>{"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.4.0"}));
}

TEST_F(PollTool, VariableWithoutEntryIsPolledAsSysDescr)
{
    ScriptedAgent agent;
    agent.otherwise(namesAnswered);
    start(database(0, agent.port()));
    int dialog = openDialog();
    tool->choose(dialog, kAgentCombo, "scripted");
    tool->choose(dialog, kRowCombo[0], "sysName");
    // The entry goes away while the dialog is open; the row keeps its name.
    std::string ini = database(0, agent.port());
    // Cuts the whole line, its line break included. The text to measure must equal the line
    // database() writes: if they differ in length, the cut would take too little or run into the
    // next entry.
    ini.erase(ini.find("sysName="), std::string("sysName=1.3.6.1.2.1.1.5.0,ds,rw\n").size());
    dirs.writeWinFile("KV_WSNMP.INI", ini);
    tool->click(dialog, kStartButton);
    // The name is looked up when Start is pressed, not when it was chosen. Since the agent answers
    // with the identifier it was asked for, the row itself proves that sysDescr went out.
    ASSERT_TRUE(waitText(dialog, kRowValue[0], kSysDescr));
    tool->click(dialog, kStartButton);
}

TEST_F(PollTool, ErrorReplyAndOtherPduStopPollingAfterTheirBox)
{
    AgentReply otherPdu = numbered("not a response");
    // Everything else is an ordinary reply; the PDU type alone makes the difference, so the box of
    // this case cannot have another cause.
    otherPdu.pduType = snmp::pdu_type::Set;
    // For an error reply the title is made from the status and the index: status 2 is SNMP's
    // noSuchName and index 1 becomes "Variable #1".
    const struct {
        const char *what;
        AgentReply reply;
        const char *title;
        const char *text;
    } cases[] = {
        {"error status 2 for index 1", errorReply(2, 1), "noSuchName in Variable #1", "SNMP error in KV_POLL"},
        {"a set PDU for an answer", otherPdu, "SNMP_ERROR", "Received Pdu type is not a response one"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAgent agent;
        // Every request gets the same bad reply, so a poll that went on would bring up another
        // box. That makes the closing check for no further boxes meaningful.
        agent.otherwise(c.reply);
        TestDirs caseDirs;
        caseDirs.writeWinFile("KV_WSNMP.INI", database(0, agent.port()));
        tool = std::make_unique<Program>("kv_poll", caseDirs);
        auto main = tool->waitWindow([](const json &w) { return w["class"] == "KV_POLL" && w["kind"] == "window"; });
        ASSERT_TRUE(main);
        mainWindow = (*main)["hwnd"];
        int dialog = openDialog();
        startPolling(dialog, "scripted", {"sysDescr"});

        auto box = tool->waitMessageBoxTitled(c.title);
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["text"], c.text);
        EXPECT_EQ((*box)["owner"], mainWindow);
        EXPECT_EQ((*box)["buttons"], json({"OK"}));
        // The timer stopped before the box: no request goes out while it waits.
        std::size_t sent = agent.requests().size();
        // At one poll a second, 2.5 seconds would let at least two ticks pass if the timer were
        // still running.
        std::this_thread::sleep_for(2500ms);
        EXPECT_EQ(agent.requests().size(), sent);
        tool->answer(*box);
        ASSERT_TRUE(waitText(dialog, kStartButton, "Start"));
        EXPECT_EQ(tool->text(dialog, kReplies), "0");
        EXPECT_EQ(tool->text(dialog, kRowValue[0]), "");
        // Checks the same after the answer: closing the box must not let polling resume. 1.5
        // seconds cover one more tick.
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(agent.requests().size(), sent);
        EXPECT_TRUE(tool->messageBoxes().empty());
        tool.reset();
    }
}

TEST_F(PollTool, WhatIsPolledCannotChangeWhilePolling)
{
    ScriptedAgent agent;
    agent.otherwise(namesAnswered);
    std::string ini = database(0, agent.port());
    // The number 11 is the length of "[Contexts]" and its line break, so the new line goes
    // directly below the heading and inside the section.
    ini.insert(ini.find("[Contexts]\n") + 11, "zz-other=private\n");
    start(ini);
    int dialog = openDialog();
    startPolling(dialog, "scripted", {"sysName", "sysUpTime"});
    ASSERT_TRUE(waitText(dialog, kReplies, "1"));

    // A case either picks an entry or types a text, depending on whether typed is empty. The last
    // member is what the control must return to, namely the choice the running poll uses; for the
    // empty row that is an empty text.
    const struct {
        const char *what;
        int control;
        std::string typed;    // empty: pick the entry below instead
        std::string picked;
        const char *boxText;
        std::string restored; // the combo box's text afterwards
    } cases[] = {
        {"another agent", kAgentCombo, "", "lab-agent", "Stop Polling before changing Agent Address.", "scripted"},
        {"another community", kCommunityCombo, "", "zz-other", "Stop Polling before changing Community String.",
         "public"},
        {"another variable", kRowCombo[1], "", "sysContact", "Stop Polling before changing/adding OID.", "sysUpTime"},
        {"a variable in an empty row", kRowCombo[2], "", "sysContact", "Stop Polling before changing/adding OID.", ""},
        {"typing into a row", kRowCombo[0], "sysNa", "", "Stop Polling before changing/deleting OID.", "sysName"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.typed.empty())
            tool->choose(dialog, c.control, c.picked);
        else
            tool->type(dialog, c.control, c.typed);
        auto box = tool->waitMessageBoxTitled("Polling");
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["text"], c.boxText);
        EXPECT_EQ((*box)["owner"], mainWindow);
        // Polling goes on while the box waits.
        int replies = number(dialog, kReplies);
        // Asks for one reply more than was counted while the box is open. A poll held up by the
        // waiting box would never get there.
        ASSERT_TRUE(waitText(dialog, kReplies, std::to_string(replies + 1), 5s));
        tool->answer(*box);
        // The old text may come back a moment after the box closes, so it is waited for. The
        // predicate searches the whole list of controls and counts a missing one as not restored.
        ASSERT_TRUE(tool->waitControls(dialog, [&](const json &controls) {
            for (const json &control : controls)
                if (control["id"] == c.control)
                    return control["text"] == c.restored;
            return false;
        })) << tool->text(dialog, c.control);
    }
    EXPECT_EQ(tool->text(dialog, kStartButton), "Stop");
    // The agent answers with the identifier asked for, so this text shows that sysName is still
    // the variable polled after all the refused changes.
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), "1.3.6.1.2.1.1.5.0");
    EXPECT_TRUE(tool->messageBoxes().empty());

    // Stopped, the same changes are taken without a word.
    tool->click(dialog, kStartButton);
    ASSERT_TRUE(waitText(dialog, kStartButton, "Start"));
    tool->choose(dialog, kRowCombo[1], "sysContact");
    tool->type(dialog, kRowCombo[0], "typed");
    // The pause gives an unwanted box time to appear before its absence is checked.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(tool->messageBoxes().empty());
}

TEST_F(PollTool, FrequencyEntriesAndTheirNextOpening)
{
    ScriptedAgent agent;
    agent.otherwise(namesAnswered);
    start(database(0, agent.port()));
    // The cases share one program and their order counts, because shownNext depends on what was
    // accepted before. Empty, "0" and "abc" give the default 8, "5 x" counts by its leading
    // number, and "10" is remembered, so the refused "70" and "-3" both leave 10 for the next
    // opening.
    const struct {
        const char *entry;
        bool refused;
        const char *shownNext;
    } cases[] = {
        {"", false, "8"},  {"0", false, "8"},  {"abc", false, "8"}, {"5 x", false, "5"},
        {"10", false, "10"}, {"70", true, "10"}, {"-3", true, "10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.entry + "\"");
        int dialog = openDialog();
        tool->choose(dialog, kAgentCombo, "scripted");
        tool->choose(dialog, kRowCombo[0], "sysName");
        // Taken before Start is pressed: after a refused entry the number must be unchanged, even
        // though earlier cases have sent requests to the same agent.
        std::size_t sent = agent.requests().size();
        tool->type(dialog, kFrequency, c.entry);
        tool->click(dialog, kStartButton);
        if (c.refused) {
            auto box = tool->waitMessageBoxTitled("Frequency");
            ASSERT_TRUE(box);
            EXPECT_EQ((*box)["text"], "The frequency must be from 1 to 65 seconds (0 or empty: 8 seconds).");
            tool->answer(*box);
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(tool->text(dialog, kStartButton), "Start");
            EXPECT_EQ(agent.requests().size(), sent);
        } else {
            // The counters begin at 0 again with every run, so waiting for "1" means a reply of
            // this case and not of an earlier one.
            ASSERT_TRUE(waitText(dialog, kReplies, "1"));
            tool->click(dialog, kStartButton);
        }
        cancelDialog(dialog);
        dialog = openDialog();
        EXPECT_EQ(tool->text(dialog, kFrequency), c.shownNext);
        cancelDialog(dialog);
    }
}

TEST_F(PollTool, CancelWhilePollingEndsItAndReopeningStartsClean)
{
    ScriptedAgent agent;
    agent.otherwise(namesAnswered);
    start(database(0, agent.port()));
    int dialog = openDialog();
    startPolling(dialog, "scripted", {"sysName", "sysUpTime"});
    ASSERT_TRUE(waitText(dialog, kReplies, "2"));
    cancelDialog(dialog);
    std::this_thread::sleep_for(300ms);
    // The 300 ms before this let a request already on its way arrive. The two seconds after it
    // would show at least one tick if the timer had outlived the dialog.
    std::size_t sent = agent.requests().size();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(agent.requests().size(), sent);

    // Reopening through another command makes no difference. The choices and the frequency survive
    // the closed dialog, while the values and both counters start empty or at 0.
    dialog = openDialog(kMenuOid);
    EXPECT_EQ(tool->text(dialog, kStartButton), "Start");
    for (int field : kRowValue)
        EXPECT_EQ(tool->text(dialog, field), "");
    EXPECT_EQ(tool->text(dialog, kPolls), "0");
    EXPECT_EQ(tool->text(dialog, kReplies), "0");
    EXPECT_EQ(tool->text(dialog, kFrequency), "1");
    EXPECT_EQ((*tool->control(dialog, kAgentCombo))["text"], "scripted");
    EXPECT_EQ((*tool->control(dialog, kRowCombo[0]))["text"], "sysName");
    EXPECT_EQ((*tool->control(dialog, kRowCombo[1]))["text"], "sysUpTime");
    // Row 3 was never chosen, so it comes back without a selection rather than with a default.
    EXPECT_EQ((*tool->control(dialog, kRowCombo[2]))["sel"], -1);

    // The same choices poll again at once.
    tool->click(dialog, kStartButton);
    ASSERT_TRUE(waitText(dialog, kReplies, "1"));
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), "1.3.6.1.2.1.1.5.0");
    cancelDialog(dialog);
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    EXPECT_EQ(tool->waitExit(10s), 0);
}

TEST_F(PollTool, AgentThatCannotBeNamedIsReportedAndPollingDoesNotStart)
{
    ScriptedAgent agent;
    // The database has no [Entities] section, so the agent box has no entry to offer. The variable
    // is valid, which leaves the agent as the one thing that can go wrong at Start.
    start("[Contexts]\npublic=\n[MIB Variables]\nsysName=1.3.6.1.2.1.1.5.0\n[Transport]\nHostAddress=127.0.0.1\n"
          "TrapPort=" + std::to_string(freeUdpPort()) + "\n");
    int dialog = openDialog();
    tool->choose(dialog, kRowCombo[0], "sysName");
    tool->click(dialog, kStartButton);
    // The title is matched whole, with the blank at each end.
    auto box = tool->waitMessageBoxTitled(" Unknown entity parameter ");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "WinSNMP error in KV_POLL calling SnmpStrToEntity(hDst)");
    tool->answer(*box);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(tool->text(dialog, kStartButton), "Start");
    EXPECT_EQ(tool->text(dialog, kPolls), "0");
    EXPECT_TRUE(tool->messageBoxes().empty());
}

TEST_F(PollTool, WinSnmpThatCannotStartIsReportedAndTheToolRunsOn)
{
    std::filesystem::path notADirectory = dirs.root() / "not-a-directory";
    // A plain file takes the place of the runtime folder. Nothing can be created below a file,
    // whatever rights the user has, so this fails for root too, where a folder without write
    // permission would not.
    std::ofstream(notADirectory) << "";
    dirs.writeWinFile("KV_WSNMP.INI", database(0, 0));
    // start() has no way to pass an environment variable, so the program is a local object here
    // and the fixture's tool stays empty.
    Program broken("kv_poll", dirs, {{"XDG_RUNTIME_DIR", notADirectory.string()}});
    auto box = broken.waitMessageBox(15s);
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "WinSNMP error in KV_POLL calling SnmpSetTranslateMode");
    broken.act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(broken.running());
    bool mainShown = false;
    // The flag gathers over all windows, as the order in which they are listed is not known. The
    // main window must be visible despite the error at startup.
    for (const json &w : broken.windows())
        mainShown |= w["class"] == "KV_POLL" && w["kind"] == "window" && w["visible"] == true;
    EXPECT_TRUE(mainShown);
}

TEST_F(PollTool, AHelperThatCannotBeStartedAgainNeverFreezesThePollingTool)
{
    ScriptedAgent agent;
    agent.otherwise([](const ReceivedRequest &, std::size_t n) { return numbered("reply-" + std::to_string(n)); });
    start(database(0, agent.port()));
    int dialog = openDialog();
    startPolling(dialog, "scripted", {"sysDescr"});
    // The first reply proves that the helper was up and serving, so what follows tests its loss
    // and not a slow start.
    ASSERT_TRUE(waitText(dialog, kRowValue[0], "reply-0"));

    // The helper goes, and no new one can serve: where the hub lives is no folder any more.
    const auto hub = dirs.runtime() / "kv_wsnmp";
    // The process id has to be read before the folder is removed, since the file goes with it.
    std::ifstream lock(hub / "hub.lock");
    int helper = 0;
    lock >> helper;
    ASSERT_GT(helper, 0);
    // The folder is replaced by a file before the helper is killed. The other way round, a tick in
    // between could start a new helper in the folder that still exists.
    std::filesystem::remove_all(hub);
    std::ofstream(hub) << "";
    ::kill(helper, SIGKILL);

    // Every tick tries the helper again; the program answers its channel at once all along.
    auto slowest = std::chrono::milliseconds(0);
    // Six seconds hold several ticks at one a second, so the tool runs into the missing helper
    // repeatedly and not just once.
    const auto until = std::chrono::steady_clock::now() + 6s;
    while (std::chrono::steady_clock::now() < until) {
        const auto asked = std::chrono::steady_clock::now();
        tool->windows();
        // Keeps the longest answer time. An average would hide a single freeze among dozens of
        // quick answers.
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - asked));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(slowest, 1000ms);
    EXPECT_TRUE(tool->running());
}

// An absurd retry count at the shortest interval an entry can give, polled once a second: each
// tick's request goes out at most 1 + kMaxRetries times, so the traffic stays level instead of
// gaining an endless request at every tick (about 900 and then 1,800 datagrams in the windows
// below before the clamp).
TEST_F(PollTool, AnAbsurdRetryCountTowardASilentAgentKeepsTheTrafficBoundedAndLevel)
{
    ScriptedAgent agent; // silent throughout
    std::string ini = database(0, agent.port());
    // Inserted just before the next heading, so the line belongs to [Entities]. Its last fields
    // are an interval of 1 and the largest 32-bit number as the retry count.
    ini.insert(ini.find("[Contexts]"), "silent=127.0.0.1," + std::to_string(agent.port()) + ",1,4294967295,v1\n");
    start(ini);
    int dialog = openDialog();
    startPolling(dialog, "silent", {"sysName"});
    // Measuring starts at the second poll, so the start of the helper does not fall into the first
    // window.
    ASSERT_TRUE(waitText(dialog, kPolls, "2"));

    // A request is sent once and then repeated at most kMaxRetries times, hence the 1.
    constexpr std::size_t kMostPerRequest = 1 + kv::winsnmp::kMaxRetries;
    struct Window {
        std::size_t datagrams;
        std::size_t polls;
    };
    std::vector<Window> windows;
    // Measures two windows of equal length one after the other. Requests that were repeated
    // without end would pile up, so the second window would hold clearly more datagrams than the
    // first.
    for (int i = 0; i < 2; ++i) {
        const std::size_t datagramsBefore = agent.requests().size();
        const int pollsBefore = number(dialog, kPolls);
        std::this_thread::sleep_for(3s);
        const int pollsAfter = number(dialog, kPolls);
        windows.push_back({agent.requests().size() - datagramsBefore, static_cast<std::size_t>(pollsAfter - pollsBefore)});
    }
    // The limit follows the polls really made, so a slow machine does not upset it: with 3 polls
    // in a window at most 5 * kMostPerRequest datagrams are allowed.
    for (const Window &window : windows) {
        EXPECT_GE(window.polls, 1u) << "polled all along";
        // The window's requests, and one at each edge, each as often as the clamp allows at most.
        EXPECT_LE(window.datagrams, (window.polls + 2) * kMostPerRequest) << window.polls << " polls";
    }
    // These are unsigned numbers: a plain subtraction would wrap to a huge value if the second
    // window had fewer polls, and the check below would then pass whatever happened.
    const std::size_t morePolls = windows[1].polls > windows[0].polls ? windows[1].polls - windows[0].polls : 0;
    EXPECT_LE(windows[1].datagrams, windows[0].datagrams + (morePolls + 2) * kMostPerRequest) << "no growth";

    // Repeats of a request carry its id, so counting by id gives the sends of each single request.
    // All datagrams since the start are included, not just those of the two windows.
    std::map<std::int32_t, std::size_t> sends; // by the request id on the wire
    for (const ReceivedRequest &request : agent.requests())
        if (request.message)
            ++sends[request.message->pdu.requestId];
    for (const auto &[id, count] : sends)
        EXPECT_LE(count, kMostPerRequest) << "request " << id;
}

TEST_F(PollTool, AboutAndHelpOpenTheKitsBoxAndHelp)
{
    start(database(0, 0));
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAbout}});
    // The main window belongs to the same program, so the kind is compared along with the title.
    // The box is closed by its button before the help command is sent.
    auto about = tool->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "KV_POLL"; });
    ASSERT_TRUE(about);
    tool->act({{"op", "click"}, {"hwnd", (*about)["hwnd"]}, {"id", 1}});
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuHelp}});
    EXPECT_TRUE(tool->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; }));
}

// Where the template puts each control, in dialog units (x, y, width, height; 0: a combo box's
// dropped-down height, not checked).
const TemplateControl kTemplate[] = {
    {-1, "Agent Address:", 1, 6, 50, 8},   {kAgentCombo, "", 65, 4, 119, 0},
    {-1, "Community String:", 1, 22, 63, 8}, {kCommunityCombo, "", 65, 20, 119, 0},
    {1001, "", 16, 48, 90, 0},             {1009, "", 16, 64, 90, 0},
    {1011, "", 16, 80, 90, 0},             {1013, "", 16, 96, 90, 0},
    {1014, "", 16, 114, 90, 0},            {-1, "Input OID", 46, 36, 30, 8},
    {-1, "Returned Value", 153, 36, 62, 8}, {1008, "", 114, 48, 140, 12},
    {1010, "", 114, 64, 140, 12},          {1012, "", 114, 80, 140, 12},
    {1000, "", 114, 96, 140, 12},          {1015, "", 114, 114, 140, 12},
    {-1, "  1", 0, 50, 9, 8},              {-1, "  2", 0, 66, 9, 8},
    {-1, "  3", 0, 82, 9, 8},              {-1, "  4", 0, 98, 9, 8},
    {-1, "  5", 0, 116, 9, 8},             {-1, "Frequency:", 196, 6, 37, 8},
    {kFrequency, "", 239, 4, 15, 12},      {-1, "(Seconds)", 197, 16, 33, 8},
    {kStartButton, "", 72, 140, 50, 14},   {kCancelButton, "Cancel", 124, 140, 50, 14},
    {-1, "Polls:", 184, 130, 20, 8},       {kPolls, "", 218, 128, 36, 12},
    {-1, "Replies:", 184, 146, 28, 8},     {kReplies, "", 218, 144, 36, 12},
};

TEST_F(PollTool, DialogLaysOutTheTemplateAndScreenshotsAreWritten)
{
    ScriptedAgent agent;
    agent.otherwise(namesAnswered);
    start(database(0, agent.port()));
    int dialog = openDialog();
    expectScreenshot(*tool, dialog, "kv_poll-dialog-idle.png");

    // The layout helper can stop early at a failed ASSERT. The wrapper ends the test in that case
    // instead of letting the overlap check run on a dialog that is already known to be wrong.
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsTemplate(
        *tool, dialog, kTemplate, [](const json &c, const TemplateControl &) { EXPECT_EQ(c["visible"], true); }));
    expectNoOverlap(*tool, dialog);

    startPolling(dialog, "scripted", {"sysName", "sysUpTime", "sysContact"});
    // The picture is taken after two replies, so it shows filled rows and counters.
    ASSERT_TRUE(waitText(dialog, kReplies, "2"));
    expectScreenshot(*tool, dialog, "kv_poll-dialog-polling.png");
    tool->click(dialog, kStartButton);
}

// An existing file chosen through the overwrite prompt is started anew, readable by its owner
// only whatever mode it had, as the trap log is.
TEST_F(PollTool, RecordingOverAnExistingFileMakesItOwnerOnly)
{
    ScriptedAgent agent;
    start(database(0, agent.port()));
    const std::filesystem::path file = dirs.work() / "old.csv";
    std::ofstream(file) << "an older recording\r\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuRecord}});
    const auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", file.string()}});
    const auto prompt = tool->waitMessageBox();
    ASSERT_TRUE(prompt);
    tool->answer(*prompt, "Yes");
    ASSERT_TRUE(waitUntil([&] { return recording(); }));
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PollTool, GraphAndCsvOfSnmpdHoldTheRepliesValuesAndRates)
{
    Agent agent(dirs);
    start(database(agent.port(), 0));
    ASSERT_NO_FATAL_FAILURE(recordTo("poll.csv"));
    int dialog = openDialog();
    startPolling(dialog, "lab-agent", {"sysUpTime", "ifInOctets", "ifSpeed", "sysDescr"});
    ASSERT_TRUE(waitUntil([&] { return number(dialog, kReplies) >= 4; }, 15s));
    tool->click(dialog, kStartButton);
    ASSERT_TRUE(waitText(dialog, kStartButton, "Start"));
    // Replies still on their way when Stop came are counted: wait until the count settles.
    std::this_thread::sleep_for(1500ms);
    const int replies = number(dialog, kReplies);

    // Stop freezes the graph.
    const json panels = graph();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(graph(), panels);
    ASSERT_EQ(panels.size(), 4u) << panels.dump();
    EXPECT_EQ(panels[0]["name"], "sysUpTime");
    EXPECT_EQ(panels[0]["kind"], "time");
    EXPECT_EQ(panels[1]["name"], "ifInOctets");
    EXPECT_EQ(panels[1]["kind"], "rate");
    EXPECT_EQ(panels[2]["name"], "ifSpeed"); // a Gauge32
    EXPECT_EQ(panels[2]["kind"], "value");
    EXPECT_EQ(panels[3]["name"], "sysDescr");
    EXPECT_EQ(panels[3]["kind"], "text");
    EXPECT_TRUE(panels[3]["points"].empty());
    EXPECT_FALSE(panels[3].contains("plot"));
    // The three plots line up: one left and one right edge, one below the other.
    for (int i : {1, 2}) {
        ASSERT_TRUE(panels[i].contains("plot") && panels[0].contains("plot")) << panels.dump();
        EXPECT_EQ(panels[i]["plot"]["x"], panels[0]["plot"]["x"]);
        EXPECT_EQ(panels[i]["plot"]["w"], panels[0]["plot"]["w"]);
        EXPECT_GT(panels[i]["plot"]["y"].get<int>(), panels[i - 1]["plot"]["y"].get<int>() + panels[i - 1]["plot"]["h"].get<int>());
    }

    // The file holds every accepted reply, each written as it came.
    const std::vector<std::vector<std::string>> csv = csvRecords(dirs.readWorkFile("poll.csv"));
    ASSERT_EQ(csv.size(), static_cast<std::size_t>(replies) + 1);
    EXPECT_EQ(csv[0], (std::vector<std::string>{"Time", "sysUpTime", "ifInOctets", "ifSpeed", "sysDescr"}));
    const std::string descr = agent.read(kSysDescr);
    const json &uptime = panels[0]["points"];
    const json &octets = panels[1]["points"];
    const json &speed = panels[2]["points"];
    ASSERT_EQ(uptime.size(), static_cast<std::size_t>(replies));
    ASSERT_EQ(octets.size(), static_cast<std::size_t>(replies));
    // A counter's first reply draws no point: its line begins at the second.
    EXPECT_EQ(octets[0]["gap"], true);
    static const std::regex timeForm(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    for (int i = 1; i <= replies; ++i) {
        SCOPED_TRACE("reply " + std::to_string(i));
        const std::vector<std::string> &line = csv[static_cast<std::size_t>(i)];
        ASSERT_EQ(line.size(), 5u);
        EXPECT_TRUE(std::regex_match(line[0], timeForm)) << line[0];
        EXPECT_DOUBLE_EQ(uptime[i - 1]["v"].get<double>(), std::stod(line[1]) / 100); // TimeTicks as seconds
        EXPECT_EQ(speed[i - 1]["v"], std::stod(line[3]));
        EXPECT_EQ(line[4], descr);
        if (i > 1) {
            // Loopback traffic on a busy machine can pass the counter's top between two replies.
            const std::uint32_t from = static_cast<std::uint32_t>(std::stoull(csv[static_cast<std::size_t>(i - 1)][2]));
            const std::uint32_t to = static_cast<std::uint32_t>(std::stoull(line[2]));
            EXPECT_NEAR(octets[i - 1]["v"].get<double>(),
                        rateOf(static_cast<std::uint32_t>(to - from), octets[i - 2]["t"].get<std::uint32_t>(), octets[i - 1]["t"].get<std::uint32_t>()),
                        1e-6);
        }
    }

    // Start clears the graph.
    tool->click(dialog, kStartButton);
    ASSERT_TRUE(waitText(dialog, kReplies, "1"));
    const json again = graph();
    EXPECT_LE(again[0]["points"].size(), 2u) << again.dump();
    tool->click(dialog, kStartButton);

    // Unchecking the item closes the file.
    cancelDialog(dialog);
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuRecord}});
    EXPECT_TRUE(waitUntil([&] { return !recording(); }));
}

TEST_F(PollTool, CounterWrapIsOneRateAndAnUptimeGoingBackIsAGap)
{
    constexpr char kInOctets[] = "1.3.6.1.2.1.2.2.1.10.1";
    auto reading = [&](std::uint32_t ticks, std::uint32_t octets) {
        return answer({binding(kSysUpTime, unsignedValue(0x43, ticks)), binding(kInOctets, unsignedValue(0x41, octets))});
    };
    ScriptedAgent agent;
    // The sixth reply comes after the seventh: refused, it is not drawn.
    AgentReply late = reading(250, 1100);
    late.hold = true;
    AgentReply releasing = reading(350, 1600);
    releasing.releaseHeld = true;
    agent.script({reading(1000, 4294967000u), reading(1100, 200), reading(1200, 700), reading(50, 100),
                  reading(150, 600), late, releasing});
    start(database(0, agent.port()));
    int dialog = openDialog();
    startPolling(dialog, "scripted", {"sysUpTime", "ifInOctets"});
    ASSERT_TRUE(waitText(dialog, kReplies, "6", 15s));
    ASSERT_TRUE(agent.waitRequests(7));
    std::this_thread::sleep_for(500ms); // the late reply has come and gone
    tool->click(dialog, kStartButton);

    const json panels = graph();
    ASSERT_EQ(panels.size(), 2u);
    std::vector<double> uptime;
    for (const json &point : panels[0]["points"])
        uptime.push_back(point["v"]);
    EXPECT_EQ(uptime, (std::vector<double>{10, 11, 12, 0.5, 1.5, 3.5})); // seconds

    const json &octets = panels[1]["points"];
    EXPECT_EQ(panels[1]["kind"], "rate");
    ASSERT_EQ(octets.size(), 6u) << octets.dump();
    auto t = [&](std::size_t i) { return octets[i]["t"].get<std::uint32_t>(); };
    EXPECT_EQ(octets[0]["gap"], true); // the first reading
    EXPECT_NEAR(octets[1]["v"].get<double>(), rateOf(496, t(0), t(1)), 1e-6); // one wrap
    EXPECT_NEAR(octets[2]["v"].get<double>(), rateOf(500, t(1), t(2)), 1e-6);
    EXPECT_EQ(octets[3]["gap"], true); // the agent started again
    EXPECT_NEAR(octets[4]["v"].get<double>(), rateOf(500, t(3), t(4)), 1e-6);
    EXPECT_NEAR(octets[5]["v"].get<double>(), rateOf(1000, t(4), t(5)), 1e-6);
}

TEST_F(PollTool, CsvHeaderComesAgainOnlyForOtherRowsAndMissingRowsAreEmpty)
{
    ScriptedAgent agent;
    agent.otherwise([](const ReceivedRequest &request, std::size_t n) {
        // The first binding only, as text with a comma and quotes in it.
        std::vector<snmp::VarBind> bindings;
        // The number n goes on counting through all runs, which lets each record be matched to its
        // reply.
        if (request.message && !request.message->pdu.bindings.empty())
            bindings.push_back({request.message->pdu.bindings[0].name,
                                octetValue("say \"hi\", " + std::to_string(n))});
        return answer(bindings);
    });
    start(database(0, agent.port()));

    // A cancelled choice leaves the recording off.
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuRecord}});
    auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "cancelfile"}, {"hwnd", (*fileDialog)["hwnd"]}});
    // Waits for the file dialog to close, so the check mark is read after the cancelled choice has
    // been dealt with.
    ASSERT_TRUE(tool->waitWindowGone((*fileDialog)["hwnd"]));
    EXPECT_FALSE(recording());

    // The name has no extension: the dialog's default one is added, and the file is read back as
    // "runs.csv".
    ASSERT_NO_FATAL_FAILURE(recordTo("runs"));
    int dialog = openDialog();
    // Each run must end before its second reply, about a second after the first, or the file would
    // hold more records than expected. A failed ASSERT leaves the lambda, not the test.
    auto run = [&](const std::vector<std::string> &rows, const std::string &replies) {
        startPolling(dialog, "scripted", rows);
        ASSERT_TRUE(waitText(dialog, kReplies, replies));
        tool->click(dialog, kStartButton);
        ASSERT_TRUE(waitText(dialog, kStartButton, "Start"));
        std::this_thread::sleep_for(300ms);
    };
    run({"sysDescr", "sysName"}, "1");
    run({"sysDescr", "sysName"}, "1"); // the same rows: no second header
    tool->choose(dialog, kRowCombo[1], "sysContact");
    run({"sysDescr", "sysContact"}, "1");
    cancelDialog(dialog);
    ASSERT_EQ(tool->exitThroughMenu(), 0); // Exit closes the file

    const std::string text = dirs.readWorkFile("runs.csv");
    const std::vector<std::vector<std::string>> csv = csvRecords(text);
    // Two headers and three records: the second run adds a record below the first header, and the
    // third begins with a header of its own.
    ASSERT_EQ(csv.size(), 5u) << text;
    EXPECT_EQ(csv[0], (std::vector<std::string>{"Time", "sysDescr", "sysName"}));
    EXPECT_EQ(csv[1][1], "say \"hi\", 0");
    EXPECT_EQ(csv[1][2], ""); // the reply did not carry the second row
    EXPECT_EQ(csv[2][1], "say \"hi\", 1");
    EXPECT_EQ(csv[3], (std::vector<std::string>{"Time", "sysDescr", "sysContact"}));
    EXPECT_EQ(csv[4][1], "say \"hi\", 2");
    // Checks the raw text as well, because csvRecords() would also accept other ways of quoting.
    // The comma before the line end is the empty field of the missing row.
    EXPECT_NE(text.find("\"say \"\"hi\"\", 0\",\r\n"), std::string::npos) << text;
}

TEST_F(PollTool, GraphFillsTheMainWindowAndFollowsItsSize)
{
    ScriptedAgent agent;
    start(database(0, agent.port()));
    // The frame and the menu bar take the same room at every size; the graph takes the rest.
    std::vector<std::pair<int, int>> margins;
    for (const auto &size : {std::pair{640, 480}, std::pair{300, 200}}) {
        tool->act({{"op", "move"}, {"hwnd", mainWindow}, {"x", 10}, {"y", 10}, {"w", size.first}, {"h", size.second}});
        // The new size takes effect some time after the command. Going from 640 to 300, a graph
        // still at its old width fails the upper limit, so the wait ends once it has followed.
        ASSERT_TRUE(tool->waitControl(mainWindow, kGraph, [&](const json &c) {
            return c["class"] == "KvGraph" && c["x"] == 0 && c["y"] == 0 && c["w"].get<int>() <= size.first &&
                   c["w"].get<int>() > size.first - 20;
        })) << tool->controls(mainWindow).dump();
        const json graph = *tool->control(mainWindow, kGraph);
        margins.emplace_back(size.first - graph["w"].get<int>(), size.second - graph["h"].get<int>());
    }
    // Equal differences in width and height at both sizes mean the graph takes up all the change
    // itself.
    EXPECT_EQ(margins[0], margins[1]);
    // The second number is the height lost to frame and menu bar; a limit of 80 pixels rules out a
    // large unused strip above or below.
    EXPECT_LT(margins[0].second, 80);
    // A control that is no graph is refused.
    const json answer = tool->request({{"op", "graph"}, {"hwnd", openDialog()}, {"id", kStartButton}});
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer["error"].get<std::string>().find("is not a graph"), std::string::npos) << answer.dump();
}

} // namespace
