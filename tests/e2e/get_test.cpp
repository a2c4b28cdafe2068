// End-to-end tests of kv_get: the real program offscreen, driven through its automation
// channel, against a real snmpd on loopback.
#include "platform/winsnmp/entity_address.h"
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"
#include "tests/client/scripted_agent.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace kvtest;
using namespace kvtest::object_selection;

namespace {

// Command ids of kv_get's menu, and below them the id of the dialog's "Log..." check box. They
// must match the program's resources, since the channel addresses menu items and controls by
// number.
constexpr int kMenuLog = 104;
constexpr int kMenuExit = 40003;

constexpr int kLogBox = 1039;

// 25 characters, longer than the 20-column name field of the response log, where it is expected
// cut to "sysDescrWithAVeryLon".
constexpr char kLongName[] = "sysDescrWithAVeryLongName";

// Builds a database around one live agent. Time-outs are in hundredths of a second, so the default
// 500 means 5 s and 350 means 3.5 s. A deadPort of 0 leaves out the two entries that point at a
// port without an agent.
std::string database(int agentPort, int agentTimeout = 500, int deadPort = 0)
{
    std::ostringstream ini;
    ini << "[Entities]\n"
        << "lab-agent=127.0.0.1," << agentPort << "," << agentTimeout << ",0,v1\n";
    if (deadPort != 0) {
        ini << "Silent-agent=127.0.0.1," << deadPort << ",350,0,v1\n";
        // 65540 ms: more than the 16-bit window timer holds, 4 ms if it wrapped.
        ini << "Patient-agent=127.0.0.1," << deadPort << ",6554,0,v1\n";
    }
    // Several tests choose no agent or community and rely on the first entry being preselected.
    // Without regard to case these are lab-agent and Private, so an added entry that sorts before
    // them changes what such tests send.
    ini << "[Contexts]\n"
        << "public=\n"
        << "Private=private\n"
        << "[MIB Variables]\n"
        << "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n"
        << "sysUpTime=1.3.6.1.2.1.1.3.0,tt,ro\n"
        << "sysName=,,1.3.6.1.2.1.1.5.0,ds,rw\n"
        << "Missing=1.3.6.1.2.1.1.99.0\n"
        << kLongName << "=1.3.6.1.2.1.1.1.0\n"
        << "[Errors]\n"
        << "SNMPErrorLogFileName=\n"
        << "WINSNMPErrorLogFileName=\n"
        << "[Transport]\n"
        << "HostAddress=127.0.0.1\n"
        << "TrapPort=" << freeUdpPort() << "\n";
    return ini.str();
}

// "d,h:m:s.hh" back to hundredths of a second.
long ticksOf(const std::string &text)
{
    // Used to compare a displayed time with the raw number from the agent. A day is 8,640,000
    // hundredths, an hour 360,000 and a minute 6,000, so "0,0:1:2.03" gives 6203. The whole text
    // must match the form; otherwise -1 is returned, which no real time can give.
    std::smatch m;
    static const std::regex form(R"((\d+),(\d+):(\d+):(\d+)\.(\d+))");
    if (!std::regex_match(text, m, form))
        return -1;
    return std::stol(m[1]) * 8640000 + std::stol(m[2]) * 360000 + std::stol(m[3]) * 6000 +
           std::stol(m[4]) * 100 + std::stol(m[5]);
}

// kv_wsock processes that serve this test's runtime directory.
int helpersServing(const TestDirs &dirs)
{
    // Goes through /proc instead of asking the tool, so the count still works after the tool has
    // ended. Other runs on the machine may have helpers of the same name, hence the second test on
    // the environment.
    int count = 0;
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        std::string pid = entry->d_name;
        // Processes are the entries of /proc whose names consist of digits; the rest is skipped.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string comm = readFile("/proc/" + pid + "/comm");
        // Compared as a prefix, because the text read from comm ends with a line break.
        if (comm.rfind("kv_wsock", 0) != 0)
            continue;
        std::string environ = readFile("/proc/" + pid + "/environ");
        // The variables in environ are separated by NUL bytes. Including the NUL in the search
        // makes the path end there, so a directory whose name merely begins with this one is not
        // counted.
        if (environ.find("XDG_RUNTIME_DIR=" + dirs.runtime().string() + '\0') != std::string::npos)
            ++count;
    }
    closedir(proc);
    return count;
}

class GetTool : public ::testing::Test {
protected:
    // Writes the database first, then launches the tool and waits for its main window. The command
    // can be replaced, which the test of the retry limit uses to send standard error to a file.
    void start(const std::string &ini, const std::vector<std::string> &command = {programPath("kv_get")})
    {
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        tool = std::make_unique<Program>("kv_get", command, dirs);
        mainWindow = tool->mainWindow("KV_GET");
    }

    int openDialog(int command) { return tool->openDialog(mainWindow, command, "Object Selection"); }

    // Clicks Cancel and polls for up to 5 s (100 times 50 ms) until no dialog is left. Tests
    // reopen the dialog right afterwards, and openDialog() must not come upon the old one.
    void cancelDialog(int dialog)
    {
        tool->click(dialog, 2);
        ASSERT_TRUE(tool->waitWindow([](const json &w) { return w["kind"] == "window"; }));
        for (int i = 0; i < 100 && tool->dialogOpen(); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_FALSE(tool->dialogOpen());
    }

    // Comes back without waiting for a reply. A test then waits for a value, a box or a pause,
    // depending on what the press should lead to.
    void pressGet(int dialog) { tool->click(dialog, 1); }

    // Waits for a field to become non-empty. That proves a reply only where the field was empty
    // before the request; a test that replaces a shown value has to compare with the old text as
    // well.
    bool waitText(int dialog, int id, std::chrono::milliseconds timeout = 10s)
    {
        return tool->waitControl(
            dialog, id, [](const json &c) { return !c["text"].get<std::string>().empty(); }, timeout);
    }

    // Declared before the tool so that it outlives it. An Agent that a test creates is a local of
    // the test body and ends earlier still, before the fixture is torn down.
    TestDirs dirs;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

// The three commands open the same dialog and differ in the field that gets the focus. The names
// mix capitals and small letters: a byte comparison would put SysDescr before ifNumber, while the
// expected order ignores case.
TEST_F(GetTool, DialogListsTheDatabaseSortedAndFocusesTheCommandsField)
{
    start("[Entities]\nzulu=127.0.0.1\nAlpha=127.0.0.1\nmike=127.0.0.1\n"
          "[Contexts]\npublic=\nAdmin=private\n"
          "[MIB Variables]\nsysName=1.3.6.1.2.1.1.5.0\nifNumber=1.3.6.1.2.1.2.1.0\nSysDescr=1.3.6.1.2.1.1.1.0\n"
          "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
          std::to_string(freeUdpPort()) + "\n");

    const struct {
        int command;
        int focused;
    } cases[] = {{kMenuAddress, kAgentCombo}, {kMenuString, kCommunityCombo}, {kMenuOid, kRowCombo[0]}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        int dialog = openDialog(c.command);
        auto agent = tool->control(dialog, kAgentCombo);
        auto community = tool->control(dialog, kCommunityCombo);
        ASSERT_TRUE(agent && community);
        EXPECT_EQ((*agent)["items"], json({"Alpha", "mike", "zulu"}));
        EXPECT_EQ((*agent)["sel"], 0);
        EXPECT_EQ((*community)["items"], json({"Admin", "public"}));
        EXPECT_EQ((*community)["sel"], 0);
        for (int combo : kRowCombo) {
            auto row = tool->control(dialog, combo);
            ASSERT_TRUE(row);
            EXPECT_EQ((*row)["items"], json({"ifNumber", "SysDescr", "sysName"}));
            // Agent and community start on their first entry, but the five rows start with nothing
            // chosen, so Get asks for no variable the operator did not pick.
            EXPECT_EQ((*row)["sel"], -1);
            EXPECT_EQ((*row)["text"], "");
        }
        EXPECT_EQ((*tool->control(dialog, c.focused))["focus"], true);
        cancelDialog(dialog);
    }
}

// Compares what the dialog shows with a separate reading of the same agent, so the expected texts
// do not depend on the machine the test runs on.
TEST_F(GetTool, GetShowsTheAgentsValuesInTheirRows)
{
    Agent agent(dirs);
    start(database(agent.port()));
    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kAgentCombo, "lab-agent");
    tool->choose(dialog, kCommunityCombo, "public");
    tool->choose(dialog, kRowCombo[0], "sysDescr");
    tool->choose(dialog, kRowCombo[1], "sysUpTime");
    // Row 4 chosen after an empty row 3: its value shows beside it.
    tool->choose(dialog, kRowCombo[3], "sysName");
    pressGet(dialog);

    ASSERT_TRUE(waitText(dialog, kRowValue[0]));
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), agent.read("1.3.6.1.2.1.1.1.0"));
    // Only the first field of the entry is the identifier, leading commas skipped.
    EXPECT_EQ(tool->text(dialog, kRowValue[3]), agent.read("1.3.6.1.2.1.1.5.0"));
    // The rows left empty stay empty, which shows that a value is placed by its row and not by its
    // position in the reply.
    EXPECT_EQ(tool->text(dialog, kRowValue[2]), "");
    EXPECT_EQ(tool->text(dialog, kRowValue[4]), "");

    long shown = ticksOf(tool->text(dialog, kRowValue[1]));
    long raw = std::stol(agent.read("1.3.6.1.2.1.1.3.0", "-Oqvt"));
    ASSERT_GE(shown, 0) << tool->text(dialog, kRowValue[1]);
    // The tool asked first, so its time cannot be later than the raw one read afterwards. The
    // limit of 500 hundredths allows 5 s between the two requests.
    EXPECT_LE(shown, raw);
    EXPECT_LT(raw - shown, 500); // snmpget asked a moment later
    EXPECT_TRUE(tool->messageBoxes().empty());
}

// The identifier is looked up when Get is pressed, not when the row is chosen. A name that has
// meanwhile vanished from the database is asked for as sysDescr, and no error is shown.
TEST_F(GetTool, VariableWithoutEntryIsAskedForAsSysDescr)
{
    Agent agent(dirs);
    start(database(agent.port()));
    int dialog = openDialog(kMenuOid);
    tool->choose(dialog, kRowCombo[0], "Missing");
    // The entry goes away while the dialog is open; the row keeps its name.
    std::string ini = database(agent.port());
    // The length includes the line break, so the complete line goes and the neighbouring entries
    // stay as they are.
    ini.erase(ini.find("Missing="), std::string("Missing=1.3.6.1.2.1.1.99.0\n").size());
    dirs.writeWinFile("KV_WSNMP.INI", ini);
    pressGet(dialog);
    ASSERT_TRUE(waitText(dialog, kRowValue[0]));
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), agent.read("1.3.6.1.2.1.1.1.0"));
}

// The first Get fills row 1 so that there is something to clear. The second asks for two
// variables, one of which the agent does not have, and the failure must empty the value already
// shown.
TEST_F(GetTool, ErrorStatusIsReportedAndNoValueShown)
{
    Agent agent(dirs);
    start(database(agent.port()));
    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kRowCombo[0], "sysName");
    pressGet(dialog);
    ASSERT_TRUE(waitText(dialog, kRowValue[0]));

    tool->choose(dialog, kRowCombo[1], "Missing");
    pressGet(dialog);
    // The number in the title counts from 1: the bad variable sits in kRowCombo[1], the second
    // row, and is reported as #2.
    auto box = tool->waitMessageBoxTitled("noSuchName in Variable #2");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "SNMP error in KV_GET");
    EXPECT_EQ((*box)["owner"], mainWindow);
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    // A value shown by mistake could come a moment after the box is answered; without the pause
    // the fields would be checked too early.
    std::this_thread::sleep_for(300ms);
    for (int field : kRowValue)
        EXPECT_EQ(tool->text(dialog, field), "") << field;
}

// Text typed into a row that equals a variable's name is still no chosen variable: pressing
// "Get" (which takes the focus from the row) sends nothing.
TEST_F(GetTool, TypedVariableNameIsNoChosenRow)
{
    ScriptedAgent agent;
    // The agent would answer whatever it is asked, so a request sent by mistake is both recorded
    // and able to change the dialog, and cannot pass for a time-out.
    agent.otherwise(echoReply());
    start(database(agent.port()));
    int dialog = openDialog(kMenuOid);
    tool->act({{"op", "type"}, {"hwnd", dialog}, {"id", kRowCombo[0]}, {"text", "sysName"}});
    // The focus is moved to the button explicitly, so the row loses it before the click, as it
    // would under a real mouse press.
    tool->act({{"op", "focus"}, {"hwnd", dialog}, {"id", 1}});
    pressGet(dialog);
    auto box = tool->waitMessageBoxTitled("NOOP");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "No variables chosen");
    EXPECT_EQ((*tool->control(dialog, kRowCombo[0]))["sel"], -1);
    EXPECT_EQ((*tool->control(dialog, kRowCombo[0]))["text"], "sysName");
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    // Gives a datagram sent by mistake the time to arrive before the agent's record is found
    // empty.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(agent.requests().empty());
}

// An entry whose identifier is no identifier is reported with the library's own reason, on a
// fresh start and after an unrelated failure alike, in the box and in the error log.
TEST_F(GetTool, IdentifierThatIsNoIdentifierIsReportedWithItsReason)
{
    std::string ini = database(freeUdpPort());
    // The two bad entries are placed by searching for existing text: badOid goes into the
    // variables ahead of sysDescr, unknown-port to the end of the entities, just before the next
    // section begins.
    ini.insert(ini.find("sysDescr="), "badOid=not.an.oid,ds,ro\n");
    ini.insert(ini.find("[Contexts]"), "unknown-port=127.0.0.1,port\n");
    // The full key has to be searched for. Its tail, "SNMPErrorLogFileName=", is a key of its own
    // that stands earlier in the text. The relative name given here ends up in the tool's working
    // directory, where it is read back below.
    ini.replace(ini.find("WINSNMPErrorLogFileName="), std::string("WINSNMPErrorLogFileName=").size(),
                "WINSNMPErrorLogFileName=winsnmp.log");
    start(ini);
    int dialog = openDialog(kMenuOid);
    tool->choose(dialog, kRowCombo[0], "badOid");
    struct Step {
        const char *agent;
        const char *call;
        const char *reason;
    };
    // The same failure stands before and after a different one. If the tool showed a reason left
    // over from an earlier call, the second or third step would carry the wrong title.
    const Step steps[] = {{"lab-agent", "SnmpStrToOid", " Invalid OID parameter "},
                          {"unknown-port", "SnmpStrToEntity - Dst", " Unknown entity parameter "},
                          {"lab-agent", "SnmpStrToOid", " Invalid OID parameter "}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.call);
        tool->choose(dialog, kAgentCombo, step.agent);
        pressGet(dialog);
        auto box = tool->waitMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["title"], step.reason);
        EXPECT_EQ((*box)["text"], std::string("WinSNMP error in KV_GET calling ") + step.call);
        tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
        // The box must be gone before the next step, or waitMessageBox() would return the old one
        // with the old reason.
        ASSERT_TRUE(waitUntil([&] { return tool->messageBoxes().empty(); }));
    }
    std::string log = dirs.readWorkFile("winsnmp.log");
    std::smatch m;
    // Matches complete log lines including date, time and CR LF, and captures the reason between
    // the brackets. Collecting the matches in order checks the number of entries and their
    // sequence in one comparison.
    const std::regex line(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d WINSNMP ERROR MESSAGE\(([^)]*)\)\r\n)");
    std::vector<std::string> reasons;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        reasons.push_back((*it)[1]);
    EXPECT_EQ(reasons, (std::vector<std::string>{" Invalid OID parameter ", " Unknown entity parameter ",
                                                 " Invalid OID parameter "}))
        << log;
}

// A PDU of another type than a response is shown as such first, and its values all the same.
TEST_F(GetTool, ReplyOfAnotherPduTypeIsReportedAndStillShown)
{
    ScriptedAgent agent;
    // The reply carries a usable value but a PDU type other than that of a response, so the
    // warning and the display of the value can be told apart.
    agent.script({AgentReply{.bindings = std::vector{binding("1.3.6.1.2.1.1.5.0", octetValue("scripted-name"))},
                             .pduType = 0xA3}});
    start(database(agent.port()));
    int dialog = openDialog(kMenuOid);
    tool->choose(dialog, kRowCombo[0], "sysName");
    pressGet(dialog);
    auto box = tool->waitMessageBoxTitled("SNMP_ERROR");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "Pdu type not response");
    EXPECT_EQ((*box)["owner"], mainWindow);
    // The value is held back while the box is open and appears after OK; reading the field at this
    // point fixes that order.
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), "");
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    ASSERT_TRUE(waitText(dialog, kRowValue[0]));
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), "scripted-name");
}

// Covers both ends of the time-out: one that expires and is reported once, and one so long that it
// must not expire while the test watches.
TEST_F(GetTool, SilentAgentTimesOutAndGetIsIgnoredMeanwhile)
{
    Agent agent(dirs);
    int deadPort = freeUdpPort();
    start(database(agent.port(), 500, deadPort));
    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kAgentCombo, "Silent-agent");
    tool->choose(dialog, kRowCombo[0], "sysName");
    pressGet(dialog);
    auto sent = std::chrono::steady_clock::now();
    // A second press while the request is outstanding does nothing: no second time-out.
    pressGet(dialog);

    auto box = tool->waitMessageBoxTitled("TimeOut");
    ASSERT_TRUE(box);
    // The entry gives 350 hundredths, 3.5 s, and the box names whole seconds, 3. The clock starts
    // after the first press has returned, so the lower limit of 3 s leaves half a second for that
    // delay.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 3s);
    EXPECT_EQ((*box)["text"], "No Response within 3 seconds.");
    EXPECT_EQ((*box)["owner"], dialog);
    EXPECT_EQ((*box)["buttons"], json({"OK"}));
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    // If the second press had started a request of its own, its time-out would fall due shortly
    // after the first; this pause is long enough for that box to show up.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(tool->messageBoxes().empty());

    // A policy time-out beyond the window timer's range is waited for in full.
    tool->choose(dialog, kAgentCombo, "Patient-agent");
    pressGet(dialog);
    // Two seconds lie far beyond the 4 ms of a wrapped timer and far below the 65.54 s asked for,
    // so a box at this point can only mean that the time was cut.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(tool->messageBoxes().empty());
}

// SIGSTOP freezes the agent without closing its socket, so the request waits there while the
// tool's 3.5 s run out. After SIGCONT the agent answers it, and the value must appear although the
// time-out was reported and its box is still open.
TEST_F(GetTool, ReplyAfterTheTimeOutIsStillShown)
{
    Agent agent(dirs);
    start(database(agent.port(), 350));
    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kRowCombo[0], "sysName");
    ASSERT_EQ(kill(agent.pid(), SIGSTOP), 0);
    pressGet(dialog);
    auto box = tool->waitMessageBoxTitled("TimeOut");
    // Placed ahead of the check on the box, so the agent is running again even when the test ends
    // there.
    kill(agent.pid(), SIGCONT);
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "No Response within 3 seconds.");
    ASSERT_TRUE(waitText(dialog, kRowValue[0]));
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), agent.read("1.3.6.1.2.1.1.5.0"));
}

// A reply that comes after its time-out box while a newer Get waits is the earlier Get's: it is
// neither shown nor logged beside the newer Get's variable, and the newer Get still times out.
TEST_F(GetTool, ALateReplyOfAnEarlierGetIsDroppedAndTheNewerGetTimesOut)
{
    ScriptedAgent agent;
    agent.script({AgentReply{.bindings = std::vector{binding("1.3.6.1.2.1.1.5.0", octetValue("late-name"))},
                             .delay = 2500ms},
                  silence()});
    std::string ini = database(agent.port());
    ini.insert(ini.find("[Entities]\n") + 11, "Hasty-agent=127.0.0.1," + std::to_string(agent.port()) + ",100,0,v1\n");
    start(ini);
    const std::filesystem::path logPath = dirs.work() / "replies.log";
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuLog}});
    const auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", logPath.string()}});
    ASSERT_TRUE(waitUntil([&] { return readFile(logPath) == "KV_GET Log\r\n"; }));

    const int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kAgentCombo, "Hasty-agent");
    tool->choose(dialog, kRowCombo[0], "sysName");
    pressGet(dialog);
    auto box = tool->waitMessageBoxTitled("TimeOut");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "No Response within 1 seconds.");
    tool->answer(*box);

    // The newer Get asks another agent entry for another variable; the earlier reply comes
    // while it waits.
    tool->choose(dialog, kAgentCombo, "lab-agent");
    tool->choose(dialog, kRowCombo[0], "sysDescr");
    pressGet(dialog);
    ASSERT_TRUE(agent.waitRequests(2));
    ASSERT_TRUE(waitUntil([&] { return agent.datagramsSent() == 1; }));
    box = tool->waitMessageBoxTitled("TimeOut");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "No Response within 5 seconds.");
    EXPECT_EQ(tool->text(dialog, kRowValue[0]), "");
    EXPECT_EQ(readFile(logPath), "KV_GET Log\r\n");
    tool->answer(*box);
}

// An agent name longer than the 63 characters the dialog holds reaches the library cut; the
// tool says which entry it is and the limit, in one box, instead of an unknown entity.
TEST_F(GetTool, AnAgentNameLongerThanTheToolTakesIsNamedInItsBox)
{
    Agent agent(dirs);
    const std::string longName = std::string(60, 'a') + "-agent-of-70";
    std::string ini = database(agent.port());
    ini.insert(ini.find("[Entities]\n") + 11, longName + "=127.0.0.1," + std::to_string(agent.port()) + "\n");
    start(ini);
    const int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kAgentCombo, longName);
    tool->choose(dialog, kRowCombo[0], "sysName");
    pressGet(dialog);
    const auto box = tool->waitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["title"], "KV_GET");
    EXPECT_EQ((*box)["text"], "The agent \"" + longName + "\" of KV_WSNMP.INI has a name of 72 characters; the "
                              "tools take names of at most 63.\nGive it a shorter name with the database editor kv_wsnmp.");
    EXPECT_EQ((*box)["icon"], "exclamation");
    tool->answer(*box);
    EXPECT_FALSE(tool->waitMessageBox(1s));
    EXPECT_TRUE(tool->dialogOpen());
}

// An absurd retry count at the shortest interval an entry can give (one hundredth): the request
// goes out again at most kMaxRetries times, so next to nothing follows the TimeOut box, and the
// operator reads once that the entry was cut down, however often it is used.
TEST_F(GetTool, AnAbsurdRetryCountTowardASilentAgentSendsAHandfulAndIsSaidOnce)
{
    ScriptedAgent agent; // silent throughout
    std::string ini = database(freeUdpPort());
    // An interval of 1 is 10 ms, and 4294967295 is the largest value of 32 unsigned bits. The
    // entry goes to the end of [Entities], pointing at the agent that records requests but does
    // not reply.
    ini.insert(ini.find("[Contexts]"), "silent=127.0.0.1," + std::to_string(agent.port()) + ",1,4294967295,v1\n");
    const auto said = dirs.root() / "stderr.txt";
    // Standard error goes to a file so that the notice about the reduced retry count can be
    // compared word for word at the end.
    start(ini, withStandardErrorTo("kv_get", said));
    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kAgentCombo, "silent");
    tool->choose(dialog, kRowCombo[0], "sysName");

    // One first sending plus the repeats allowed. With the limit of 10 that the notice below
    // names, a press may put at most 11 datagrams on the wire.
    constexpr std::size_t kMostPerRequest = 1 + kv::winsnmp::kMaxRetries;
    for (std::size_t press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        pressGet(dialog);
        auto box = tool->waitMessageBoxTitled("TimeOut");
        ASSERT_TRUE(box);
        // 10 ms are 0 whole seconds, so the odd text is right: the retry count is reduced, the
        // interval is not.
        EXPECT_EQ((*box)["text"], "No Response within 0 seconds.") << "the time-out stays as the entry gives it";
        // Without the clamp the request went on at 100 datagrams a second: 300 in this window.
        const std::size_t atBox = agent.requests().size();
        std::this_thread::sleep_for(3s);
        const std::size_t seen = agent.requests().size();
        EXPECT_LE(seen - atBox, kMostPerRequest) << "after the box";
        EXPECT_GE(seen, press) << "each press sends its request";
        // The record keeps growing over both presses, so the limit grows with them: 11 after the
        // first, 22 after the second.
        EXPECT_LE(seen, press * kMostPerRequest);
        tool->answer(*box);
    }
    // Compared with the whole file after two presses, so a second notice or any other output on
    // standard error would fail.
    EXPECT_EQ(readFile(said), "kv_get: Entities entry silent asks for 4294967295 retries; 10 are used\n");
}

// Checks what the dialog takes over from its last use. "public" is the second community, so seeing
// it again cannot come from the preselected first entry, and a row that was left empty must come
// back empty.
TEST_F(GetTool, ReopeningRestoresTheLastPositions)
{
    Agent agent(dirs);
    start(database(agent.port()));
    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kCommunityCombo, "public");
    tool->choose(dialog, kRowCombo[0], "sysName");
    tool->choose(dialog, kRowCombo[1], "sysUpTime");
    pressGet(dialog);
    ASSERT_TRUE(waitText(dialog, kRowValue[1]));
    cancelDialog(dialog);

    dialog = openDialog(kMenuAddress);
    EXPECT_EQ((*tool->control(dialog, kCommunityCombo))["text"], "public");
    EXPECT_EQ((*tool->control(dialog, kRowCombo[0]))["text"], "sysName");
    EXPECT_EQ((*tool->control(dialog, kRowCombo[1]))["text"], "sysUpTime");
    EXPECT_EQ((*tool->control(dialog, kRowCombo[2]))["sel"], -1);
    EXPECT_EQ((*tool->control(dialog, kAgentCombo))["focus"], true);
    cancelDialog(dialog);

    // Positions, not names, are remembered: an entry that sorts first shifts the selection.
    std::string ini = database(agent.port());
    ini.insert(ini.find("sysDescr="), "aaFirst=1.3.6.1.2.1.1.4.0\n");
    dirs.writeWinFile("KV_WSNMP.INI", ini);
    dialog = openDialog(kMenuOid);
    // Row 2 had sysUpTime at position 4, after Missing, sysDescr, the long name and sysName. With
    // aaFirst in front, position 4 is sysName.
    EXPECT_EQ((*tool->control(dialog, kRowCombo[1]))["text"], "sysName");
}

TEST_F(GetTool, ResponseLogHoldsHeaderReplyLineAndFixedWidthBindings)
{
    Agent agent(dirs);
    start(database(agent.port()));
    std::filesystem::path logPath = dirs.work() / "replies.log";

    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuLog}});
    auto fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    EXPECT_EQ((*fileDialog)["filter"], json({"Kovrane Log", "*.log"}));
    EXPECT_EQ((*fileDialog)["defext"], "log");
    EXPECT_EQ((*fileDialog)["overwriteprompt"], true);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", (dirs.work() / "replies").string()}});

    json menu = tool->act({{"op", "menu"}, {"hwnd", mainWindow}});
    auto logItem = std::find_if(menu["items"].begin(), menu["items"].end(), [](const json &i) { return i["id"] == kMenuLog; });
    ASSERT_NE(logItem, menu["items"].end());
    EXPECT_EQ((*logItem)["checked"], true);
    EXPECT_EQ((*logItem)["text"], "&Log...");

    int dialog = openDialog(kMenuOid);
    EXPECT_EQ((*tool->control(dialog, kLogBox))["checked"], true);
    tool->choose(dialog, kRowCombo[0], kLongName);
    tool->choose(dialog, kRowCombo[1], "sysName");
    pressGet(dialog);
    ASSERT_TRUE(waitText(dialog, kRowValue[1]));

    std::string sysDescr = agent.read("1.3.6.1.2.1.1.1.0");
    std::string sysName = agent.read("1.3.6.1.2.1.1.5.0");
    auto pad = [](std::string s, size_t width) { s.resize(width, ' '); return s; };
    std::string log = readFile(logPath);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(^KV_GET Log\r\n\d\d/\d\d/\d\d \d\d:\d\d:\d\d lab-agent\r\n)")))
        << log;
    std::string bindings = m.suffix();
    EXPECT_EQ(bindings, pad(kLongName, 20) + pad(sysDescr, 56) + "\r\n" + pad("sysName", 20) + pad(sysName, 56) + "\r\n");

    // The check box turns the log off; a reply then writes nothing.
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    pressGet(dialog);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(readFile(logPath), log);

    // Turning it on over the existing file asks first, then starts the file anew, readable by
    // its owner only whatever mode it had.
    std::filesystem::permissions(logPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                              std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", logPath.string()}});
    auto prompt = tool->waitMessageBox();
    ASSERT_TRUE(prompt);
    tool->act({{"op", "answer"}, {"hwnd", (*prompt)["hwnd"]}, {"button", "Yes"}});
    ASSERT_TRUE(tool->waitControls(dialog, [](const json &) { return true; }));
    for (int i = 0; i < 100 && readFile(logPath) != "KV_GET Log\r\n"; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(readFile(logPath), "KV_GET Log\r\n");
    EXPECT_EQ(std::filesystem::status(logPath).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ((*tool->control(dialog, kLogBox))["checked"], true);

    // Off, then on again but cancelled: the log stays off and the box unchecked.
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
    fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(fileDialog);
    tool->act({{"op", "cancelfile"}, {"hwnd", (*fileDialog)["hwnd"]}});
    ASSERT_TRUE(tool->waitControls(dialog, [](const json &controls) {
        for (const json &c : controls)
            if (c["id"] == kLogBox)
                return c["checked"] == false;
        return false;
    }));
    // What the file dialog remembers went to the test's home folder, never the real one.
    EXPECT_TRUE(std::filesystem::exists(dirs.home() / ".config" / "QtProject.conf"));
}

// While the file dialog of a switch-on is open, the log is on already: a reply goes to the log
// an earlier switch-off left open, and without one it is written nowhere.
TEST_F(GetTool, ReplyWhileTheLogFileIsChosenGoesToTheLogLeftOpen)
{
    Agent agent(dirs);
    start(database(agent.port()));
    const int dialog = openDialog(kMenuOid);
    tool->choose(dialog, kRowCombo[0], "sysUpTime"); // a new value in every reply
    // The order of the cases matters: the second one expects its reply in first.log, the file the
    // first case has switched off but left open.
    const struct {
        const char *what;
        std::filesystem::path path;
        std::filesystem::path earlier; // empty: no log was open
    } cases[] = {
        {"the first log", dirs.work() / "first.log", {}},
        {"a log after one switched off", dirs.work() / "second.log", dirs.work() / "first.log"},
    };
    // Gets sysUpTime, does what is given meanwhile, and gives the binding line of the value
    // shown once the reply has come.
    const auto getNewValue = [&](const std::function<void()> &meanwhile) {
        // The old text is taken before the request. The up-time differs in each reply, so a
        // non-empty text other than this one must come from the new reply.
        const std::string before = tool->text(dialog, kRowValue[0]);
        pressGet(dialog);
        meanwhile();
        EXPECT_TRUE(tool->waitControl(dialog, kRowValue[0], [&](const json &value) {
            return !value["text"].get<std::string>().empty() && value["text"] != before;
        }));
        // The name is padded to the 20 columns of the log. The value's own padding is left off, so
        // the result is the beginning of a log line and is searched for with find().
        return "sysUpTime           " + tool->text(dialog, kRowValue[0]);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The agent is stopped before Get is pressed and continued once the file dialog is up. The
        // reply therefore cannot arrive before the log has been switched on, and the 5 s of the
        // entry leave room for the dialog to open.
        ASSERT_EQ(kill(agent.pid(), SIGSTOP), 0);
        std::optional<json> fileDialog;
        const std::string shown = getNewValue([&] {
            tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
            fileDialog = tool->waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
            kill(agent.pid(), SIGCONT);
        });
        ASSERT_TRUE(fileDialog);
        if (!c.earlier.empty()) {
            EXPECT_NE(readFile(c.earlier).find(shown), std::string::npos) << readFile(c.earlier);
        }
        EXPECT_TRUE(tool->messageBoxes().empty());
        tool->act({{"op", "savefile"}, {"hwnd", (*fileDialog)["hwnd"]}, {"path", c.path.string()}});
        // The header alone shows that the reply which came during the choice was not kept back and
        // written to the new file afterwards.
        ASSERT_TRUE(waitUntil([&] { return readFile(c.path) == "KV_GET Log\r\n"; })) << readFile(c.path);

        // The next reply goes to the new file; switched off, it stays open for the next switch.
        const std::string next = getNewValue([] {});
        EXPECT_NE(readFile(c.path).find(next), std::string::npos) << readFile(c.path);
        tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", kLogBox}});
        ASSERT_TRUE(tool->waitControl(dialog, kLogBox, [](const json &box) { return box["checked"] == false; }));
    }
}

TEST_F(GetTool, ExitEndsWithCodeZeroAndTheHelperGoesAway)
{
    Agent agent(dirs);
    start(database(agent.port()));
    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kRowCombo[0], "sysName");
    pressGet(dialog);
    ASSERT_TRUE(waitText(dialog, kRowValue[0]));
    // The count is taken while the tool is running and has had a reply; finding one helper here
    // gives the zero at the end its meaning.
    EXPECT_EQ(helpersServing(dirs), 1);
    cancelDialog(dialog);

    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    EXPECT_EQ(tool->waitExit(10s), 0);
    // The helper is a process of its own and may outlive the tool for a while, so its end is
    // polled for up to 15 s.
    for (int i = 0; i < 150 && helpersServing(dirs) > 0; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(helpersServing(dirs), 0);
}

// Where the template puts each control, in dialog units (x, y, width, height).
const TemplateControl kTemplate[] = {
    {-1, "Agent Address:", 1, 8, 50, 8},       {kAgentCombo, "", 70, 4, 122, 0},
    {-1, "Community String:", 0, 22, 67, 8},   {kCommunityCombo, "", 70, 20, 122, 0},
    {-1, "  1", 0, 54, 9, 8},                  {1001, "", 16, 52, 90, 0},
    {1, "Get", 72, 136, 50, 14},               {2, "Cancel", 138, 136, 50, 14},
    {1000, "", 114, 100, 140, 12},             {-1, "Input OID", 46, 38, 30, 8},
    {-1, "Returned Value", 158, 36, 52, 8},    {1008, "", 114, 52, 140, 12},
    {-1, "  2", 0, 70, 9, 8},                  {1009, "", 16, 68, 90, 0},
    {1010, "", 114, 68, 140, 12},              {-1, "  3", 0, 86, 9, 8},
    {1011, "", 16, 84, 90, 0},                 {1012, "", 114, 84, 140, 12},
    {-1, "  4", 0, 102, 9, 8},                 {1013, "", 16, 100, 90, 0},
    {-1, "  5", 0, 118, 9, 8},                 {1014, "", 16, 118, 90, 0},
    {1015, "", 114, 118, 140, 12},             {kLogBox, "Log...", 218, 4, 36, 10},
};

// Two rows are filled before the pictures and measurements are taken, so the layout is checked
// with real values in the fields.
TEST_F(GetTool, DialogLaysOutTheTemplateAndScreenshotsAreWritten)
{
    Agent agent(dirs);
    start(database(agent.port()));
    expectScreenshot(*tool, mainWindow, "kv_get-main.png");

    int dialog = openDialog(kMenuAddress);
    tool->choose(dialog, kRowCombo[0], "sysName");
    tool->choose(dialog, kRowCombo[1], "sysUpTime");
    pressGet(dialog);
    ASSERT_TRUE(waitText(dialog, kRowValue[1]));
    expectScreenshot(*tool, dialog, "kv_get-dialog.png");

    // A fatal failure inside the helper returns from the helper alone. The macro ends the test in
    // that case, so the overlap check does not run on a dialog already found wrong.
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsTemplate(
        *tool, dialog, kTemplate, [](const json &c, const TemplateControl &) { EXPECT_EQ(c["visible"], true); }));
    expectNoOverlap(*tool, dialog);
}

TEST_F(GetTool, SecondCopyWorksBesideTheFirst)
{
    Agent agent(dirs);
    start(database(agent.port()));
    // Shares the database and the runtime directory with the first copy. Handles belong to the
    // program that gave them, so each is stored together with its copy.
    Program second("kv_get", dirs);
    std::vector<std::pair<Program *, int>> copies;
    for (Program *copy : {tool.get(), &second}) {
        auto main = copy->waitWindow([](const json &w) { return w["class"] == "KV_GET" && w["kind"] == "window"; });
        ASSERT_TRUE(main);
        copy->act({{"op", "menucommand"}, {"hwnd", (*main)["hwnd"]}, {"id", kMenuOid}});
        auto dialog = copy->waitWindowTitled("Object Selection");
        ASSERT_TRUE(dialog);
        copies.emplace_back(copy, (*dialog)["hwnd"].get<int>());
    }
    // Both requests are sent before either result is looked at. Had each copy been finished in
    // turn, the test would not show that two can be waiting for replies at the same time.
    for (auto [copy, dialog] : copies) {
        auto rows = *copy->control(dialog, kRowCombo[0]);
        auto it = std::find(rows["items"].begin(), rows["items"].end(), "sysName");
        copy->act({{"op", "select"}, {"hwnd", dialog}, {"id", kRowCombo[0]}, {"index", it - rows["items"].begin()}});
        copy->act({{"op", "click"}, {"hwnd", dialog}, {"id", 1}});
    }
    for (auto [copy, dialog] : copies) {
        ASSERT_TRUE(copy->waitControls(dialog, [](const json &controls) {
            for (const json &c : controls)
                if (c["id"] == kRowValue[0])
                    return c["text"] == Agent::sysName;
            return false;
        }));
    }
}

TEST_F(GetTool, WinSnmpThatCannotStartIsReportedAndTheToolEnds)
{
    // The hub's directory cannot be made below a runtime "directory" that is a plain file.
    std::filesystem::path notADirectory = dirs.root() / "not-a-directory";
    std::ofstream(notADirectory) << "";
    dirs.writeWinFile("KV_WSNMP.INI", database(freeUdpPort()));
    // The variable is replaced for this one program. The fixture's start() is not used, as it
    // would launch a tool with a working runtime directory.
    Program broken("kv_get", dirs, {{"XDG_RUNTIME_DIR", notADirectory.string()}});
    auto box = broken.waitMessageBox(15s);
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "WinSNMP error in KV_GET calling SnmpStartup");
    bool mainShown = false;
    // The main window must be up behind the error box, so the failure is reported by a running
    // program and not before its window exists.
    for (const json &w : broken.windows())
        mainShown |= w["class"] == "KV_GET" && w["kind"] == "window" && w["visible"] == true;
    EXPECT_TRUE(mainShown);
    broken.act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    // Ending after a reported start failure still counts as a regular end: the exit code is 0 once
    // the box is answered.
    EXPECT_EQ(broken.waitExit(10s), 0);
}

TEST_F(GetTool, AboutAndHelpCommandsOpenTheKitsBoxAndHelp)
{
    // The port has no agent behind it, which does not matter because neither command sends a
    // request.
    start(database(freeUdpPort()));
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", 100}});
    // The kind is part of the search because the tool's own name is the title of the box; the main
    // window is of kind "window" and is passed over.
    auto about = tool->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "KV_GET"; });
    ASSERT_TRUE(about);
    EXPECT_EQ((*about)["owner"], mainWindow);
    tool->act({{"op", "click"}, {"hwnd", (*about)["hwnd"]}, {"id", 1}});

    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", 103}});
    auto help = tool->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; });
    ASSERT_TRUE(help);
}

} // namespace
