// KV_UTIL as the tools meet it: error boxes, error log lines and the About box, driven
// through a small caller program whose window class plays the tool.
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using kvtest::readFile;

using kvtest::json;
using kvtest::Program;
using kvtest::TestDirs;
namespace fs = std::filesystem;

// Command ids sent through choose(). Each has to equal the id the caller program handles, since
// only the number crosses between the two processes.
enum Command {
    kSnmpError = 201,
    kWinSnmpSessionError = 202,
    kWinSnmpTimeout = 203,
    kWinSnmpNoError = 204,
    kSnmpNoError = 205,
    kAbout = 206,
    kSnmpErrorNoWindow = 207,
    kAboutUntitled = 208,
};

// One caller playing the tool `className`, with the local database given.
class UtilCaller {
public:
    // Starts the program and returns only once its main window is up, so a constructed UtilCaller
    // always has a usable window_. It throws instead of asserting because a constructor cannot
    // report failure by a return value.
    UtilCaller(const TestDirs &dirs, const std::string &className, const std::string &database,
               std::map<std::string, std::string> environment = {})
        : className_(className)
    {
        // The database is written before the program is launched, so it is there however early the
        // program reads it.
        dirs.writeWinFile("KV_WSNMP.INI", database);
        environment["KV_CALLER_CLASS"] = className;
        program_.emplace("kv_util_caller", dirs, environment);
        const auto main = program_->waitWindow([&](const json &w) { return w["class"] == className && w["kind"] == "window"; });
        if (!main)
            throw std::runtime_error("no main window of class " + className);
        // The handle is kept because the title changes with every call, so later lookups go by
        // handle.
        window_ = (*main)["hwnd"].get<int>();
    }

    Program &program() { return *program_; }
    int window() const { return window_; }

    // Says nothing about the outcome: follow it with a wait for a box, a dialog or the call's
    // title.
    void choose(int command) { program_->act({{"op", "menucommand"}, {"hwnd", window_}, {"id", command}}); }

    // Waits for the title that reports the result of the n-th call.
    std::optional<int> waitResult(int call)
    {
        // Calls count from 1. The title "KV_GET call 2: -1" matches the prefix "KV_GET call 2: "
        // and yields -1. The colon after the number keeps call 1 from matching the title of call
        // 10.
        const std::string prefix = className_ + " call " + std::to_string(call) + ": ";
        const auto main = program_->waitWindow([&](const json &w) {
            return w["hwnd"] == window_ && w["title"].get<std::string>().rfind(prefix, 0) == 0;
        });
        if (!main)
            return std::nullopt;
        return std::stoi((*main)["title"].get<std::string>().substr(prefix.size()));
    }

    // Chooses the command, checks the box it shows and answers it; the call's result.
    std::optional<int> reportAndAnswer(int command, const std::string &text, const std::string &title, int owner)
    {
        choose(command);
        const auto box = program_->waitMessageBox();
        // EXPECT with an explicit return, because the ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(box.has_value()) << "no message box for command " << command;
        if (!box)
            return std::nullopt;
        EXPECT_EQ((*box)["text"], text);
        EXPECT_EQ((*box)["title"], title);
        EXPECT_EQ((*box)["buttons"], json::array({"OK"}));
        EXPECT_EQ((*box)["icon"], "none");
        EXPECT_EQ((*box)["owner"], owner);
        program_->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
        // The result is waited for only after the box is answered, as the call does not return
        // while its box is open.
        return waitResult(++calls_);
    }

    // For commands that should finish by themselves: nothing here answers a box.
    std::optional<int> callWithoutBox(int command)
    {
        choose(command);
        return waitResult(++calls_);
    }

private:
    std::string className_;
    std::optional<Program> program_;
    int window_ = 0;
    // Runs in step with the number in the caller's title. Calling choose() directly does not
    // advance it, so a test doing that passes its own numbers to waitResult().
    int calls_ = 0;
};

// Matches exactly 18 characters: 8 for the date, 8 for the time and a space after each.
const std::regex kDateTime(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d )");

// Checks that the log holds the lines, each "MM/DD/YY HH:MM:SS " followed by the text given.
void expectLogLines(const std::string &log, const std::string &before, const std::vector<std::string> &lines)
{
    // An empty `before` matches any log. Stopping here on a mismatch keeps the substr below from
    // throwing on a log shorter than `before`.
    ASSERT_EQ(log.rfind(before, 0), 0u) << "earlier contents were overwritten: " << log;
    std::string rest = log.substr(before.size());
    for (const std::string &line : lines) {
        ASSERT_GE(rest.size(), 18u) << "missing line " << line;
        EXPECT_TRUE(std::regex_match(rest.substr(0, 18), kDateTime)) << rest;
        // The 2 added to the length takes in the line's "\r\n", so a bare "\n" fails too.
        EXPECT_EQ(rest.substr(18, line.size() + 2), line + "\r\n");
        // The min() leaves `rest` empty when the last line is cut short, where a start past the
        // end would throw.
        rest = rest.substr(std::min(rest.size(), 18 + line.size() + 2));
    }
    // Anything left over is an entry that was not expected.
    EXPECT_EQ(rest, "");
}

TEST(UtilErrorsTest, SnmpErrorBoxIsAppendedToTheSnmpLog)
{
    TestDirs dirs;
    const std::string earlier = "01/02/95 03:04:05 SNMP ERROR(tooBig in Variable #1)\r\n";
    // The temporary stream is closed at the end of this statement, before the caller starts.
    // Binary mode keeps the "\r\n" as written.
    std::ofstream(dirs.work() / "snmp.log", std::ios::binary) << earlier;
    UtilCaller caller(dirs, "KV_GET", "[Errors]\r\nSNMPErrorLogFileName=snmp.log\r\n");

    EXPECT_EQ(caller.reportAndAnswer(kSnmpError, "SNMP error in KV_GET", "noSuchName in Variable #3", caller.window()), 0);
    EXPECT_EQ(caller.reportAndAnswer(kSnmpError, "SNMP error in KV_GET", "noSuchName in Variable #3", caller.window()), 0);
    // without a window the box has the default text and nothing is logged
    EXPECT_EQ(caller.reportAndAnswer(kSnmpErrorNoWindow, "SNMP error", "noSuchName in Variable #3", 0), 1);
    // Three boxes were shown but only two entries are expected, after the earlier one.
    expectLogLines(readFile(dirs.work() / "snmp.log"), earlier,
                   {"SNMP ERROR(noSuchName in Variable #3)", "SNMP ERROR(noSuchName in Variable #3)"});
    EXPECT_FALSE(fs::exists(dirs.work() / "winsnmp.log"));
}

TEST(UtilErrorsTest, WinSnmpErrorsGoToTheLogNamedByItsFirstFifteenCharacters)
{
    TestDirs dirs;
    // 20 characters: only "winsnmp_errors_" is used
    UtilCaller caller(dirs, "KV_POLL",
                      "[errors]\nWINSNMPErrorLogFileName=winsnmp_errors_1.log\nSNMPErrorLogFileName=\n");

    EXPECT_EQ(caller.reportAndAnswer(kWinSnmpSessionError, "WinSNMP error in KV_POLL calling SnmpSendMsg",
                                     " Invalid session parameter ", caller.window()),
              0);
    EXPECT_EQ(caller.reportAndAnswer(kWinSnmpTimeout, "WinSNMP error in KV_POLL calling SnmpSendMsg",
                                     " No response before timeout ", caller.window()),
              0);
    // an SNMP error with an empty log name is shown but not logged: the box's result comes back
    EXPECT_EQ(caller.reportAndAnswer(kSnmpError, "SNMP error in KV_POLL", "noSuchName in Variable #3", caller.window()), 1);

    // No file may appear under the full name; the entries belong in the shortened one.
    EXPECT_FALSE(fs::exists(dirs.work() / "winsnmp_errors_1.log"));
    expectLogLines(readFile(dirs.work() / "winsnmp_errors_"), "",
                   {"WINSNMP ERROR MESSAGE( Invalid session parameter )",
                    "WINSNMP ERROR MESSAGE( No response before timeout )"});
}

TEST(UtilErrorsTest, UnwritableLogGivesMinusOneAndIsSaidOnceUntilItCanBeWritten)
{
    TestDirs dirs;
    const fs::path said = dirs.root() / "stderr.txt";
    UtilCaller caller(dirs, "KV_SET", "[Errors]\nSNMPErrorLogFileName=no/such/x.log\n",
                      {{"KV_CALLER_STDERR", said.string()}});
    EXPECT_EQ(caller.reportAndAnswer(kSnmpError, "SNMP error in KV_SET", "noSuchName in Variable #3", caller.window()), -1);
    EXPECT_EQ(caller.reportAndAnswer(kSnmpError, "SNMP error in KV_SET", "noSuchName in Variable #3", caller.window()), -1);
    const fs::path log = dirs.work() / "no" / "such" / "x.log";
    // Comparing the whole file after two failed calls shows that the second one added no message.
    EXPECT_EQ(readFile(said), "KV_UTIL: cannot write " + log.string() +
                                  " (No such file or directory); its entries are lost until it can be written again\n");

    // Only the folders are made; the log file itself has to be created by the next call.
    fs::create_directories(log.parent_path());
    EXPECT_EQ(caller.reportAndAnswer(kSnmpError, "SNMP error in KV_SET", "noSuchName in Variable #3", caller.window()), 0);
    EXPECT_EQ(caller.reportAndAnswer(kSnmpError, "SNMP error in KV_SET", "noSuchName in Variable #3", caller.window()), 0);
    // Only the end is compared, since the earlier message may still precede it.
    EXPECT_TRUE(readFile(said).ends_with("KV_UTIL: " + log.string() + " is written again\n")) << readFile(said);
    // The two entries from the failed calls are not written later: four calls leave two lines.
    expectLogLines(readFile(log), "", {"SNMP ERROR(noSuchName in Variable #3)", "SNMP ERROR(noSuchName in Variable #3)"});
}

TEST(UtilErrorsTest, StatusAndCodeZeroShowNothing)
{
    TestDirs dirs;
    // Both logs are named, so an entry made by mistake would leave a file for the checks below to
    // find.
    UtilCaller caller(dirs, "KV_GET", "[Errors]\nSNMPErrorLogFileName=snmp.log\nWINSNMPErrorLogFileName=w.log\n");
    EXPECT_EQ(caller.callWithoutBox(kWinSnmpNoError), 0);
    EXPECT_EQ(caller.callWithoutBox(kSnmpNoError), 0);
    for (const json &w : caller.program().windows())
        EXPECT_NE(w["kind"], "msgbox") << w.dump();
    EXPECT_FALSE(fs::exists(dirs.work() / "snmp.log"));
    EXPECT_FALSE(fs::exists(dirs.work() / "w.log"));
}

TEST(UtilAboutTest, TitledWithTheCallerAndClosedByOkEscapeAndClose)
{
    TestDirs dirs;
    UtilCaller caller(dirs, "KV_WALK", "");
    Program &program = caller.program();
    // Three ways to close the box, all expected to give the result 1. Control id 1 is the OK
    // button.
    const std::vector<std::function<void(int)>> closers = {
        [&](int box) { program.act({{"op", "click"}, {"hwnd", box}, {"id", 1}}); },
        [&](int box) { program.act({{"op", "key"}, {"hwnd", box}, {"key", "escape"}}); },
        [&](int box) { program.act({{"op", "close"}, {"hwnd", box}}); },
    };
    // Counted here because choose() is used directly; the same program serves all three rounds, so
    // its numbers run 1, 2, 3.
    int call = 0;
    for (const auto &close : closers) {
        SCOPED_TRACE(call);
        caller.choose(kAbout);
        const auto box = program.waitWindow([](const json &w) { return w["kind"] == "dialog"; });
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ((*box)["title"], "KV_WALK");
        EXPECT_EQ((*box)["owner"], caller.window());
        const int hwnd = (*box)["hwnd"].get<int>();

        const json controls = program.controls(hwnd);
        std::vector<std::string> lines;
        for (const json &c : controls)
            if (c["class"] == "Static")
                lines.push_back(c["text"]);
        // Has to stop the test on a mismatch, because front() on an empty vector is undefined.
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines.front(), "Kovrane WinSNMP Kit");
        const auto ok = program.control(hwnd, 1);
        ASSERT_TRUE(ok.has_value());
        EXPECT_EQ((*ok)["text"], "OK");

        close(hwnd);
        // Waiting for the result first means the call has returned before the windows are searched
        // for a leftover dialog.
        EXPECT_EQ(caller.waitResult(++call), 1);
        for (const json &w : program.windows())
            EXPECT_NE(w["kind"], "dialog") << "the box stayed open";
    }
}

TEST(UtilAboutTest, EmptyTitleGivesAnEmptyTitleBar)
{
    TestDirs dirs;
    UtilCaller caller(dirs, "KV_STATE", "");
    caller.choose(kAboutUntitled);
    const auto box = caller.program().waitWindow([](const json &w) { return w["kind"] == "dialog"; });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ((*box)["title"], "");
    // Enter is the fourth way to close the box, and gives 1 like the others.
    caller.program().act({{"op", "key"}, {"hwnd", (*box)["hwnd"]}, {"key", "enter"}});
    EXPECT_EQ(caller.waitResult(1), 1);
}

} // namespace
