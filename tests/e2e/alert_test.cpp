// End-to-end tests of kv_alert: the real program offscreen, driven through its automation
// channel, sending to a real snmptrapd on loopback (and, for the default port, to a socket of
// the test's own on 127.0.0.1:162).
#include "platform/winsnmp/ber.h"
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>

using namespace kvtest;

namespace {

// Command ids sent through the "menucommand" operation. The menu test compares them with the ids
// the running program reports, so a renumbered menu shows up there.
constexpr int kMenuBuild = 40001;
constexpr int kMenuSend = 40002;
constexpr int kMenuAbout = 40003;
constexpr int kMenuHelp = 40004;
constexpr int kMenuExit = 40005;

// Ids of the dialog's fields. Its buttons are written as plain numbers in the tests: 1 is "Send"
// and 2 is "Cancel".
constexpr int kCommunity = 1001;
constexpr int kEnterprise = 1002;
constexpr int kAgentAddress = 1003;
constexpr int kGeneric = 1004;
constexpr int kSpecific = 1005;
constexpr int kTimeStamp = 1006;
constexpr int kAlarm = 1007;
constexpr int kManagerAddress = 1008;

// The sender's part of the local database; each string is one section's lines.
struct Database {
    // A key left out falls back to the program's own value, for example community "qorvin",
    // generic 6 and specific 1.
    std::string defaults;
    // The names are neither sorted nor alike in case, which lets the sorting be seen, and acFail
    // has no text, which makes a trap fall back to TrapText.
    std::string alarms = "fan=Fan failure\nBrownout=Mains voltage low\nacFail=\n";
};

// Each section header follows the caller's text directly, so both members have to end with a line
// break or be empty. The trap port is picked anew at each call, so two calls with the same
// Database can give different files.
std::string database(const Database &db)
{
    std::ostringstream ini;
    ini << "[default_values]\n"
        << db.defaults << "[pbx_alarms]\n"
        << db.alarms << "[Transport]\n"
        << "HostAddress=127.0.0.1\n"
        << "TrapPort=" << freeUdpPort() << "\n";
    return ini.str();
}

// (Milliseconds since the system started, modulo 2^32) / 10, as a trap's time stamp is sent.
std::uint32_t hundredthsSinceBoot()
{
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    // The cast to 32 bits comes before the division. The milliseconds wrap after about 49.7 days,
    // so the result runs from 0 to 429496729; dividing first would give larger numbers on a
    // machine that has been up longer.
    const auto milliseconds = static_cast<std::uint32_t>(static_cast<unsigned long long>(boot.tv_sec) * 1000u +
                                                         static_cast<unsigned long long>(boot.tv_nsec) / 1000000u);
    return milliseconds / 10;
}

std::string managerAddress(const TrapSink &sink)
{
    return "127.0.0.1:" + std::to_string(sink.port());
}

// Process ids of the kv_wsock helpers that serve this test's runtime directory.
std::vector<int> helpersServing(const TestDirs &dirs)
{
    std::vector<int> pids;
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        std::string pid = entry->d_name;
        // Only directories named by digits alone are processes; /proc holds other entries such as
        // "meminfo".
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // rfind with position 0 can match only at the start, so this is a prefix test, and the
        // line break that ends comm does not matter.
        if (readFile("/proc/" + pid + "/comm").rfind("kv_wsock", 0) != 0)
            continue;
        std::string environ = readFile("/proc/" + pid + "/environ");
        // The entries of environ end with a zero byte. Including it in the search keeps a
        // directory such as /tmp/a from matching a helper that serves /tmp/ab.
        if (environ.find("XDG_RUNTIME_DIR=" + dirs.runtime().string() + '\0') != std::string::npos)
            pids.push_back(std::stoi(pid));
    }
    closedir(proc);
    return pids;
}

// Whether the process has ended: gone, or a zombie (whose files are closed). A process being
// killed drops its memory, and with it what helpersServing reads, before it closes its files.
bool processEnded(int pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program's name, which stands in parentheses and may itself hold
    // a closing one, so the last is searched for. "12 (kv_wsock) Z 1" gives ") Z".
    const auto state = stat.rfind(')');
    return stat.empty() || (state != std::string::npos && stat.compare(state, 3, ") Z") == 0);
}

class AlertTool : public ::testing::Test {
protected:
    // The database has to be on disk before the program starts and reads it. On a second call the
    // new program is made before the assignment drops the old one, so tests that loop end the
    // running program first, by Exit or tool.reset().
    void start(const std::string &ini, const std::map<std::string, std::string> &extraEnv = {})
    {
        dirs.writeWinFile("KV_WSNMP.INI", ini);
        tool = std::make_unique<Program>("kv_alert", dirs, extraEnv);
        mainWindow = tool->mainWindow("KV_ALERT");
    }

    int openBuild() { return tool->openDialog(mainWindow, kMenuBuild, "Trap PDU Setup"); }

    bool waitDialogClosed()
    {
        return waitUntil([&] { return !tool->dialogOpen(); });
    }

    // Fills the fields given (the others keep what the dialog showed) and presses "Send".
    void send(int dialog, const std::map<int, std::string> &fields)
    {
        // The map hands out the fields in the order of their ids, and the button comes after all
        // of them, so the program reads the complete set.
        for (const auto &[id, text] : fields)
            tool->type(dialog, id, text);
        tool->click(dialog, 1);
    }

    // Presses OK and waits for the box to go.
    void answer(const json &box)
    {
        tool->answer(box);
        // Without this wait a search for the next box could find the one just answered, as several
        // tests expect boxes with the same caption in a row. The assertion leaves only this
        // function, not the test that called it.
        ASSERT_TRUE(tool->waitWindowGone(box["hwnd"]));
    }

    // Waits for the sink to hold this many traps and gives the last one.
    std::string trapNumber(const TrapSink &sink, size_t count)
    {
        // The outcome of the wait is not used: the comparison below reports a missing trap
        // together with the sink's log, and also fails when more traps than expected have come in.
        // The count is therefore a running total since the sink was made, starting at 1.
        waitUntil([&] { return sink.traps().size() >= count; });
        auto traps = sink.traps();
        EXPECT_EQ(traps.size(), count) << sink.log();
        // The marker keeps a missing trap from being read past the end of the list; the caller's
        // comparison then fails as well.
        return traps.size() >= count ? traps[count - 1] : "<no trap>";
    }

    // Members are destroyed in reverse order, so the program goes before the directories it works
    // in.
    TestDirs dirs;
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

TEST_F(AlertTool, DialogShowsTheDefaultsAFreshTimeStampAndTheSortedAlarms)
{
    const struct {
        const char *name;
        std::string defaults;
        std::string alarms;
        std::map<int, std::string> shown;
        // Sorted without regard to case: "acFail" comes before "Brownout", which a plain
        // comparison of bytes would put first.
        json alarmItems;
    } cases[] = {
        {"database", // only the first character of GenericValue is read
         "CommunityString=alarms\nEnterprise=1.3.6.1.4.1.4242\nAgentIpAddress=10.1.2.3\nGenericValue=12\n"
         "SpecificValue=17\nMgrIpAddress=127.0.0.1:16200\n",
         "fan=Fan failure\nBrownout=Mains voltage low\nacFail=\n",
         {{kCommunity, "alarms"}, {kEnterprise, "1.3.6.1.4.1.4242"}, {kAgentAddress, "10.1.2.3"},
          {kGeneric, "1"}, {kSpecific, "17"}, {kManagerAddress, "127.0.0.1:16200"}},
         json({"acFail", "Brownout", "fan"})},
        {"absent keys and no pbx_alarms section", "", "",
         {{kCommunity, "qorvin"}, {kEnterprise, "1.3.6.1.4.1.999"}, {kAgentAddress, ""}, {kGeneric, "6"},
          {kSpecific, "1"}, {kManagerAddress, ""}},
         json::array()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string ini = "[default_values]\n" + c.defaults + (c.alarms.empty() ? "" : "[pbx_alarms]\n" + c.alarms) +
                          "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n";
        start(ini);
        int dialog = openBuild();
        for (const auto &[id, shown] : c.shown)
            EXPECT_EQ(tool->text(dialog, id), shown) << id;
        auto alarm = *tool->control(dialog, kAlarm);
        EXPECT_EQ(alarm["items"], c.alarmItems);
        // The first alarm of the sorted list is chosen when there is one; -1 is the mark of no
        // selection.
        EXPECT_EQ(alarm["sel"], c.alarmItems.empty() ? -1 : 0);
        EXPECT_EQ((*tool->control(dialog, kCommunity))["focus"], true);

        // The time stamp is the system's uptime in hundredths (of its 32-bit milliseconds, as the
        // tick count wraps), taken at each opening: the same in every run of the sender.
        const unsigned long first = std::stoul(tool->text(dialog, kTimeStamp));
        // Both values are unsigned, so a stamp ahead of the clock gives a huge difference and
        // fails too. The 300 hundredths leave three seconds between opening the dialog and reading
        // the clock here.
        EXPECT_LT(hundredthsSinceBoot() - first, 300u) << "uptime " << hundredthsSinceBoot();
        // The first dialog is left by Cancel and the second by closing its window; both ways have
        // to end it and allow a later Build or Exit.
        tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
        ASSERT_TRUE(waitDialogClosed());
        std::this_thread::sleep_for(300ms);
        dialog = openBuild();
        const unsigned long second = std::stoul(tool->text(dialog, kTimeStamp));
        // The pause of 300 ms is 30 hundredths; asking for 25 leaves room for the steps in which
        // the tick count advances. The upper bound of 1000 is ten seconds, so a stamp kept from
        // the first opening or counted in milliseconds would not pass.
        EXPECT_GE(second, first + 25);
        EXPECT_LT(second, first + 1000);
        tool->act({{"op", "close"}, {"hwnd", dialog}});
        ASSERT_TRUE(waitDialogClosed());
        // The program has to be gone before the next case writes its database and starts another.
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
        EXPECT_EQ(tool->waitExit(), 0);
    }
}

TEST_F(AlertTool, AnAlarmSectionLargerThanAListFillsTheListAndSaysHowManyWereLeftOut)
{
    // The first size is one past the capacity, so exactly 1 entry is left out; the second leaves
    // 200000 - 65535 = 134465.
    for (const int alarms : {65536, 200000}) {
        SCOPED_TRACE(alarms);
        std::string ini = "[pbx_alarms]\n";
        for (int i = 0; i < alarms; ++i)
            ini += "alarm" + std::to_string(i) + "=text\n";
        start(ini);
        // The command is sent directly and not through openBuild, because the box has to be
        // answered before the dialog is looked for.
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuBuild}});
        const auto box = tool->waitMessageBox(20s);
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["title"], "KV_ALERT");
        EXPECT_EQ((*box)["text"], "The section \"pbx_alarms\" has " + std::to_string(alarms) +
                                      " entries; a list holds at most 65535.\n" + std::to_string(alarms - 65535) +
                                      " entries were left out.");
        answer(*box);
        auto dialog = tool->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "Trap PDU Setup"; });
        ASSERT_TRUE(dialog);
        EXPECT_EQ((*tool->control((*dialog)["hwnd"], kAlarm))["items"].size(), 65535u);
        // Ends this program with its dialog still open, before the next pass starts its own.
        tool.reset();
    }
}

TEST_F(AlertTool, MenuHoldsItsCommandsAndSendNeedsBuildFirst)
{
    TrapSink sink(dirs);
    start(database({.defaults = "MgrIpAddress=" + managerAddress(sink) + "\n"}));
    json menu = tool->act({{"op", "menu"}, {"hwnd", mainWindow}});
    // Each item is reduced to its popup, text and id, and the arrays are compared whole, so the
    // order of the commands counts as well as their presence.
    json items = json::array();
    for (const json &item : menu["items"])
        items.push_back({item["popup"], item["text"], item["id"]});
    EXPECT_EQ(items, json({{"&File", "&Build...", kMenuBuild},
                           {"&File", "&Send", kMenuSend},
                           {"&File", "E&xit", kMenuExit},
                           {"&Help", "&Contents", kMenuHelp},
                           {"&Help", "&About...", kMenuAbout}}));

    // Nothing has been built yet, so there is no trap to send and the box must come instead. The
    // trap expected further down is number 1, which also shows that this attempt sent none.
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSend}});
    auto box = tool->waitMessageBoxTitled("Menu Error");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "Please select Build.. first");
    EXPECT_EQ((*box)["owner"], mainWindow);
    EXPECT_EQ((*box)["buttons"], json({"OK"}));
    answer(*box);

    // A cancelled first opening builds all the same: generic, specific and time stamp 0.
    int dialog = openBuild();
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    ASSERT_TRUE(waitDialogClosed());
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSend}});
    // Community and enterprise come from the defaults even though the dialog was cancelled, while
    // generic is 0 and not the 6 the dialog showed.
    EXPECT_EQ(trapNumber(sink, 1), "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=0 "
                                   "specific=0 uptime=0 bindings=");
}

TEST_F(AlertTool, EachTrapReachesSnmptrapdWithTheFieldsAsRead)
{
    TrapSink sink(dirs);
    const std::string manager = "MgrIpAddress=" + managerAddress(sink) + "\n";
    const Database withTrapText{.defaults = manager + "TrapText=Check the switchboard\n"};
    const Database withoutTrapText{.defaults = manager};
    // A field not named in a row keeps what the new dialog shows, which is why rows without
    // kGeneric are sent as 6. The row that types community, enterprise and agent address stands
    // last, since later openings would show those texts again.
    const struct {
        const char *name;
        // A reference, so the two Database objects above must live as long as the table.
        const Database &db;
        std::map<int, std::string> fields;
        // The specific number has a leading dot for generic 6 and none below it. A time stamp that
        // is no number is sent as 0, as "abc" shows, and a leading blank before 4294967295, the
        // largest 32-bit value, is skipped.
        std::string trap;
    } cases[] = {
        {"generic below 6 carries specific 0 and no binding", withTrapText,
         {{kGeneric, "2"}, {kSpecific, "7"}, {kTimeStamp, "500"}},
         "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=2 specific=0 uptime=500 "
         "bindings="},
        {"the chosen alarm's text under the enterprise identifier", withTrapText,
         {{kGeneric, "6"}, {kSpecific, "3"}, {kTimeStamp, "12345"}, {kAlarm, "fan"}},
         "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=6 specific=.3 uptime=12345 "
         "bindings=.1.3.6.1.4.1.999 = STRING: \"Fan failure\""},
        {"an alarm name that is no key gives TrapText", withTrapText,
         {{kSpecific, "3"}, {kAlarm, "sprinkler"}, {kTimeStamp, "abc"}},
         "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=6 specific=.3 uptime=0 "
         "bindings=.1.3.6.1.4.1.999 = STRING: \"Check the switchboard\""},
        {"an alarm without text gives TrapText", withTrapText,
         {{kSpecific, "4"}, {kAlarm, "acFail"}, {kTimeStamp, "1"}},
         "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=6 specific=.4 uptime=1 "
         "bindings=.1.3.6.1.4.1.999 = STRING: \"Check the switchboard\""},
        {"no TrapText gives an empty string", withoutTrapText,
         {{kSpecific, "3"}, {kAlarm, "sprinkler"}, {kTimeStamp, "2"}},
         "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=6 specific=.3 uptime=2 "
         "bindings=.1.3.6.1.4.1.999 = \"\""},
        {"specific 0 has no binding", withTrapText,
         {{kSpecific, "0"}, {kTimeStamp, "3"}},
         "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=6 specific=.0 uptime=3 "
         "bindings="},
        {"typed community, enterprise and agent address", withTrapText,
         {{kCommunity, "pbx-room"}, {kEnterprise, "1.3.6.1.4.1.4242.7"}, {kAgentAddress, "10.20.30.40"},
          {kSpecific, "9"}, {kAlarm, "Brownout"}, {kTimeStamp, " 4294967295"}},
         "TRAP1 community=pbx-room enterprise=.1.3.6.1.4.1.4242.7 agent=10.20.30.40 generic=6 specific=.9 "
         "uptime=4294967295 bindings=.1.3.6.1.4.1.4242.7 = STRING: \"Mains voltage low\""},
    };
    start(database(withTrapText));
    size_t sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every send reads the alarm texts anew from the database.
        dirs.writeWinFile("KV_WSNMP.INI", database(c.db));
        // Opened after the file is written and afresh for each case, since a successful send
        // closes the dialog.
        int dialog = openBuild();
        send(dialog, c.fields);
        ASSERT_TRUE(waitDialogClosed());
        // The sink gathers the traps of all cases, so the expected number grows by one each time.
        EXPECT_EQ(trapNumber(sink, ++sent), c.trap);
    }
}

TEST_F(AlertTool, MenuSendRepeatsTheStoredTrapAndTheDialogShowsTheDefaultsAgain)
{
    TrapSink sink(dirs);
    // The database names no manager here, so a trap can reach the sink only through the address
    // typed in the dialog.
    start(database({.defaults = "SpecificValue=5\n"}));
    int dialog = openBuild();
    // The manager address typed is taken for every trap, with or without a binding.
    send(dialog, {{kSpecific, "0"}, {kTimeStamp, "4242"}, {kManagerAddress, managerAddress(sink)}});
    ASSERT_TRUE(waitDialogClosed());
    const std::string first = trapNumber(sink, 1);
    EXPECT_EQ(first, "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=6 specific=.0 "
                     "uptime=4242 bindings=");

    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSend}});
    // The whole line is compared, stamp included: Send from the menu repeats 4242 and does not
    // read the uptime again.
    EXPECT_EQ(trapNumber(sink, 2), first);

    // Generic and specific show the defaults again; the texts show what was sent.
    dialog = openBuild();
    EXPECT_EQ(tool->text(dialog, kSpecific), "5");
    EXPECT_EQ(tool->text(dialog, kManagerAddress), managerAddress(sink));
    EXPECT_NE(tool->text(dialog, kTimeStamp), "4242");
}

TEST_F(AlertTool, NumbersNoTrapCanCarryAreRefusedAndTheDialogStaysOpen)
{
    TrapSink sink(dirs);
    start(database({.defaults = "MgrIpAddress=" + managerAddress(sink) + "\n"}));
    int dialog = openBuild();
    // The dialog stays open throughout, so what one row types is still there for the next. The
    // third row has to set generic back to 6, or the 99999999999 before it would be refused first
    // and the specific number never looked at.
    const struct {
        std::map<int, std::string> fields;
        const char *caption;
        const char *text;
        int focused;
    } cases[] = {
        {{{kGeneric, "7"}}, "Generic", "Generic must be a number from 0 to 6", kGeneric},
        {{{kGeneric, "99999999999"}}, "Generic", "Generic must be a number from 0 to 6", kGeneric},
        {{{kGeneric, "6"}, {kSpecific, "2147483648"}}, "Specific", "Specific must be a number from 0 to 2147483647",
         kSpecific},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        send(dialog, c.fields);
        auto box = tool->waitMessageBoxTitled(c.caption);
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["text"], c.text);
        EXPECT_EQ((*box)["owner"], dialog);
        EXPECT_EQ((*box)["buttons"], json({"OK"}));
        answer(*box);
        EXPECT_TRUE(tool->dialogOpen());
        // The focus goes to the field that was refused, not back to the first one.
        EXPECT_EQ((*tool->control(dialog, c.focused))["focus"], true);
    }
    // A huge specific number does not matter to a generic trap: it is sent as 0.
    send(dialog, {{kGeneric, "3"}, {kSpecific, "99999999999"}, {kTimeStamp, "8"}});
    ASSERT_TRUE(waitDialogClosed());
    // Being number 1, this trap also shows that the three refused attempts sent nothing.
    EXPECT_EQ(trapNumber(sink, 1), "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=3 "
                                   "specific=0 uptime=8 bindings=");
}

TEST_F(AlertTool, EachFailureThatKeepsTheTrapFromGoingOutShowsItsBox)
{
    TrapSink sink(dirs);
    start(database({}));
    const std::string manager = managerAddress(sink);
    const struct {
        std::map<int, std::string> fields;
        const char *caption;
        const char *text;
    } cases[] = {
        {{{kManagerAddress, ""}}, "SnmpStrToEntity - Dst", "SNMPAPI_FAILURE = 6"},
        {{{kManagerAddress, "manager address"}}, "SnmpStrToEntity - Dst", "SNMPAPI_FAILURE = 6"},
        {{{kManagerAddress, "127.0.0.1:0"}}, "SnmpStrToEntity - Dst", "SNMPAPI_FAILURE = 6"},
        {{{kManagerAddress, manager}, {kAgentAddress, "10.1.2"}}, "KVWSNMPSTRTOIPADDR", "SNMPAPI_FAILURE = 99"},
        {{{kAgentAddress, "10.1.2.3:162"}}, "KVWSNMPSTRTOIPADDR", "SNMPAPI_FAILURE = 99"},
        {{{kAgentAddress, ""}, {kCommunity, ""}}, "SnmpStrToContext", "SNMPAPI_FAILURE = 3"},
        {{{kCommunity, "qorvin"}, {kEnterprise, "enterprises.999"}}, "SnmpStrToOid", "SNMPAPI_FAILURE = 9"},
        {{{kEnterprise, "1"}}, "KVWSNMPSETV1TRAPPDUDATA", "SNMPAPI_FAILURE = 9"},
    };
    int dialog = openBuild();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption + std::string(" ") + c.fields.begin()->second);
        send(dialog, c.fields);
        auto box = tool->waitMessageBoxTitled(c.caption);
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["text"], c.text);
        EXPECT_EQ((*box)["owner"], dialog);
        EXPECT_EQ((*box)["buttons"], json({"OK"}));
        answer(*box);
        EXPECT_TRUE(tool->dialogOpen());
    }
    // Mended, the same dialog sends; nothing went out before.
    send(dialog, {{kEnterprise, "1.3.6.1.4.1.999"}, {kTimeStamp, "77"}, {kSpecific, "0"}});
    ASSERT_TRUE(waitDialogClosed());
    EXPECT_EQ(trapNumber(sink, 1), "TRAP1 community=qorvin enterprise=.1.3.6.1.4.1.999 agent=0.0.0.0 generic=6 "
                                   "specific=.0 uptime=77 bindings=");
}

TEST_F(AlertTool, SendThatTheLibraryCannotHandOverIsReportedAndTheNextOneGoes)
{
    TrapSink sink(dirs);
    start(database({.defaults = "MgrIpAddress=" + managerAddress(sink) + "\nSpecificValue=0\n"}));
    int dialog = openBuild();
    send(dialog, {{kTimeStamp, "1"}});
    ASSERT_TRUE(waitDialogClosed());
    // The first trap has to arrive before anything is broken: it proves that the hub's directory
    // and a helper exist by now.
    trapNumber(sink, 1);

    // The hub's directory opened to others is never used again, so no helper can serve.
    const auto hubDirectory = dirs.runtime() / "kv_wsnmp";
    // The directory is opened up before the helpers are killed. The other way round, a new helper
    // could take their place in between and the send would succeed.
    std::filesystem::permissions(hubDirectory, std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    const std::vector<int> helpers = helpersServing(dirs);
    ASSERT_FALSE(helpers.empty());
    for (int pid : helpers)
        kill(pid, SIGKILL);
    // The ids noted before the kill are watched one by one. Calling helpersServing again could
    // come back empty while a helper still holds its files.
    ASSERT_TRUE(waitUntil([&] { return std::all_of(helpers.begin(), helpers.end(), processEnded); }));

    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSend}});
    // The send fails only after the library has tried to get a helper, so the box is given far
    // longer than usual.
    auto box = tool->waitMessageBoxTitled("SnmpSendMsg", 40s);
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "SNMPAPI_FAILURE = 100");
    EXPECT_EQ((*box)["buttons"], json({"OK"}));
    answer(*box);

    // With the group's rights gone the directory is private again, and the same running program
    // has to recover without a restart.
    std::filesystem::permissions(hubDirectory, std::filesystem::perms::group_all, std::filesystem::perm_options::remove);
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSend}});
    // Number 2 and not 3: the trap that was reported as failed has not been delivered later on.
    trapNumber(sink, 2);
    EXPECT_TRUE(tool->running());
}

TEST_F(AlertTool, WinSnmpThatCannotStartIsReportedAndTheSenderStillRuns)
{
    // The hub's directory cannot be made below a runtime "directory" that is a plain file.
    const auto notADirectory = dirs.root() / "not-a-directory";
    std::ofstream(notADirectory) << "";
    start(database({.defaults = "MgrIpAddress=127.0.0.1:16200\n"}), {{"XDG_RUNTIME_DIR", notADirectory.string()}});
    // Asks for the window list anew at each call, so it can serve both the checks between the
    // boxes and the wait after them. A window that is not listed counts as not shown.
    const auto mainWindowShown = [&] {
        for (const json &w : tool->windows())
            if (w["hwnd"] == mainWindow)
                return w["visible"].get<bool>();
        return false;
    };
    // The window shows once the defaults are read and WinSNMP is started.
    for (const char *call : {"SnmpSetTranslateMode", "SnmpOpen"}) {
        auto box = tool->waitMessageBoxTitled(call, 20s);
        ASSERT_TRUE(box) << call;
        EXPECT_EQ((*box)["text"], "SNMPAPI_FAILURE");
        EXPECT_EQ((*box)["buttons"], json({"OK"}));
        EXPECT_FALSE(mainWindowShown()) << call;
        answer(*box);
    }
    EXPECT_TRUE(waitUntil(mainWindowShown));
    int dialog = openBuild();
    // The defaults are complete, so no field can be the reason for the failure: without an opened
    // session the send stops at the variable bindings.
    send(dialog, {});
    auto box = tool->waitMessageBoxTitled("SnmpCreateVbl");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["text"], "SNMPAPI_FAILURE = 18");
    answer(*box);
    // A failed send leaves the dialog open, so it is cancelled here before Exit is chosen.
    tool->act({{"op", "click"}, {"hwnd", dialog}, {"id", 2}});
    ASSERT_TRUE(waitDialogClosed());
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    EXPECT_EQ(tool->waitExit(), 0);
}

TEST_F(AlertTool, TrapsAreShownByTheKitsOwnReceiver)
{
    // These ids belong to the receiving program; 1008 to 1040 overlap in part with nothing used
    // for the sender's dialog here, and each set is used only with its own program.
    constexpr int kMenuReceiveTraps = 40015;
    constexpr int kTrapCount = 1033, kReceivedCommunity = 1019, kUpTimeTicks = 1013, kTrapOid = 1032;
    constexpr int kVariables = 1026, kVariableValue = 1028;
    // One port serves both sides: the sender's manager address names it, and the receiver listens
    // on it as TrapPort.
    const int trapPort = freeUdpPort();
    const std::string ini = "[default_values]\nMgrIpAddress=127.0.0.1:" + std::to_string(trapPort) +
                            "\nCommunityString=pbx-room\n[pbx_alarms]\nfan=Fan failure\n"
                            "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                            std::to_string(trapPort) + "\n";
    dirs.writeWinFile("KV_WSNMP.INI", ini);
    Program receiver("kv_traps", dirs);
    auto receiverMain = receiver.waitWindow([](const json &w) { return w["class"] == "KV_TRAPS" && w["kind"] == "window"; });
    ASSERT_TRUE(receiverMain);
    // UDP does not hold a datagram for a port that nobody has opened, so a trap sent before this
    // point would be lost.
    ASSERT_TRUE(waitUntil([&] { return udpPortBound(trapPort); })) << "the receiver's trap port never opened";
    receiver.act({{"op", "menucommand"}, {"hwnd", (*receiverMain)["hwnd"]}, {"id", kMenuReceiveTraps}});
    auto shown = receiver.waitWindowTitled("Trap Information");
    ASSERT_TRUE(shown);
    const int trapDialog = (*shown)["hwnd"];
    const auto shownText = [&](int id) { return (*receiver.control(trapDialog, id))["text"].get<std::string>(); };
    // The counter is compared as text and has to be reached before the other fields are read,
    // since it tells that the trap has been shown.
    const auto waitCount = [&](int count) {
        return receiver.waitControls(trapDialog, [count](const json &controls) {
            for (const json &c : controls)
                if (c["id"] == kTrapCount)
                    return c["text"] == std::to_string(count);
            return false;
        });
    };

    start(ini);
    int dialog = openBuild();
    send(dialog, {{kSpecific, "3"}, {kAlarm, "fan"}, {kTimeStamp, "12345"}});
    ASSERT_TRUE(waitCount(1));
    EXPECT_EQ(shownText(kReceivedCommunity), "pbx-room");
    EXPECT_EQ(shownText(kUpTimeTicks), "12345");
    // A version 1 trap of generic 6 is named by its enterprise, then 0, then the specific number:
    // 1.3.6.1.4.1.999 with specific 3 gives 1.3.6.1.4.1.999.0.3.
    EXPECT_EQ(shownText(kTrapOid), "1.3.6.1.4.1.999.0.3");
    EXPECT_EQ((*receiver.control(trapDialog, kVariables))["items"], json({"1.3.6.1.4.1.999"}));
    EXPECT_EQ(shownText(kVariableValue), "Fan failure");

    // A generic trap is named by its standard identifier, and carries no binding of its own.
    dialog = openBuild();
    send(dialog, {{kGeneric, "2"}, {kTimeStamp, "777"}});
    ASSERT_TRUE(waitCount(2));
    EXPECT_EQ(shownText(kUpTimeTicks), "777");
    // The last number of a standard trap's identifier is the generic number plus one, so generic 2
    // ends in 3.
    EXPECT_EQ(shownText(kTrapOid), "1.3.6.1.6.3.1.1.5.3");
    EXPECT_EQ((*receiver.control(trapDialog, kVariables))["items"], json::array());
}

// A socket of the test's own on 127.0.0.1:162; -1 where the port cannot be bound.
int bindTrapPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(162);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Ports below 1024 are often kept for privileged processes, so a failure here is an expected
    // outcome and not an error. The caller owns the descriptor it gets.
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

TEST_F(AlertTool, ManagerAddressWithoutPortGetsTheTrapOnPort162)
{
    // Bound before the program starts, so the trap waits in the socket's buffer until it is read
    // below.
    const int receiver = bindTrapPort();
    if (receiver < 0)
        GTEST_SKIP() << "127.0.0.1:162 cannot be bound here";
    start(database({.defaults = "MgrIpAddress=127.0.0.1\nCommunityString=alarms\n"}));
    int dialog = openBuild();
    send(dialog, {{kSpecific, "3"}, {kAlarm, "fan"}, {kTimeStamp, "12345"}});
    ASSERT_TRUE(waitDialogClosed());

    pollfd ready{.fd = receiver, .events = POLLIN, .revents = 0};
    // Waits at most ten seconds, so a trap that never comes fails the test where a bare recv would
    // block.
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    std::uint8_t datagram[2048];
    const ssize_t size = recv(receiver, datagram, sizeof datagram, 0);
    // Closed before the assertions that follow, since each of those can leave the test.
    close(receiver);
    ASSERT_GT(size, 0);
    // The datagram is decoded field by field here, which shows the exact bytes of the binding
    // where snmptrapd would give only its own text for them.
    const auto decoded = kv::snmp::decode(datagram, static_cast<size_t>(size));
    ASSERT_TRUE(decoded.message) << kv::snmp::decodeErrorName(decoded.error);
    const kv::snmp::Message &message = *decoded.message;
    EXPECT_EQ(message.version, kv::snmp::Version::V1);
    EXPECT_EQ(std::string(message.community.begin(), message.community.end()), "alarms");
    EXPECT_EQ(message.pdu.type, kv::snmp::pdu_type::V1Trap);
    const std::vector<std::uint32_t> enterprise = {1, 3, 6, 1, 4, 1, 999};
    EXPECT_EQ(message.pdu.enterprise, enterprise);
    EXPECT_EQ(message.pdu.genericTrap, 6);
    EXPECT_EQ(message.pdu.specificTrap, 3);
    EXPECT_EQ(message.pdu.timeStamp, 12345u);
    ASSERT_EQ(message.pdu.bindings.size(), 1u);
    // The binding is named by the enterprise identifier itself, with no further number added.
    EXPECT_EQ(message.pdu.bindings[0].name, enterprise);
    EXPECT_EQ(message.pdu.bindings[0].value.syntax, kv::snmp::syntax::OctetString);
    const std::string alarm = "Fan failure"; // 11 bytes, no terminator
    EXPECT_EQ(message.pdu.bindings[0].value.bytes, std::vector<std::uint8_t>(alarm.begin(), alarm.end()));
}

// Where the template puts each control, in dialog units (x, y, width, height).
const TemplateControl kTemplate[] = {
    {-1, "Community:", 5, 7, 64, 8},       {kCommunity, "", 71, 5, 108, 12},
    {-1, "Enterprise:", 5, 21, 64, 8},     {kEnterprise, "", 71, 19, 108, 12},
    {-1, "Agent Address:", 5, 35, 64, 8},  {kAgentAddress, "", 71, 33, 108, 12},
    {-1, "Generic:", 5, 49, 64, 8},        {kGeneric, "", 71, 47, 108, 12},
    {-1, "Specific:", 5, 63, 64, 8},       {kSpecific, "", 71, 61, 108, 12},
    {-1, "TimeStamp:", 5, 77, 64, 8},      {kTimeStamp, "", 71, 75, 108, 12},
    {-1, "Manager Address:", 5, 91, 64, 8}, {kManagerAddress, "", 71, 89, 108, 12},
    {-1, "Alarm Text:", 5, 105, 64, 8},    {kAlarm, "", 71, 103, 108, 0},
    {1, "Send", 36, 124, 50, 14},          {2, "Cancel", 98, 124, 50, 14},
};

TEST_F(AlertTool, DialogLaysOutTheTemplateAndScreenshotsAreWritten)
{
    start(database({.defaults = "MgrIpAddress=127.0.0.1:16200\nAgentIpAddress=192.168.100.200\n"}));
    expectScreenshot(*tool, mainWindow, "kv_alert-main.png");

    int dialog = openBuild();
    expectScreenshot(*tool, dialog, "kv_alert-dialog.png");
    // A fatal failure inside the helper leaves only the helper; the wrapper makes it end this test
    // too.
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsTemplate(
        *tool, dialog, kTemplate, [](const json &c, const TemplateControl &) { EXPECT_EQ(c["visible"], true); }));
}

TEST_F(AlertTool, AboutAndHelpOpenTheKitsBoxAndHelp)
{
    start(database({}));
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAbout}});
    // Title and kind are both checked, so only a dialog can match, and its owner is compared
    // separately below.
    auto about = tool->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "KV_ALERT"; });
    ASSERT_TRUE(about);
    EXPECT_EQ((*about)["owner"], mainWindow);
    tool->act({{"op", "click"}, {"hwnd", (*about)["hwnd"]}, {"id", 1}});

    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuHelp}});
    ASSERT_TRUE(tool->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; }));
}

} // namespace
