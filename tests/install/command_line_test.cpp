// Every program of the kit on its command line: --help and --version print and end with 0,
// anything else ends with one line on standard error and status 2, and none of them opens a
// window (no display is given) or touches the Windows directory.
#include "tests/install/install_test_support.h"

#include "platform/user/kit_programs.h"
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kvtest;

namespace {

// Finds the program's row by comparing its executable name with each entry of the kit's table. The
// reference points into the table itself, so callers may keep it. A name without a row throws,
// which fails the calling test instead of checking it against the wrong row.
const kv::user::KitProgram &describe(const std::string &program)
{
    for (std::size_t i = 0; i < kv::user::kKitProgramCount; ++i)
        if (program == kv::user::kKitPrograms[i].executable)
            return kv::user::kKitPrograms[i];
    throw std::runtime_error(program + " is not in the table");
}

struct CommandLineCase {
    const char *what;
    std::vector<std::string> arguments;
    int status;
    bool printsOnStandardOutput; // else one line on standard error
    // Read only when printsOnStandardOutput is false. It goes to std::string::find, so it must not
    // be null; the cases that print leave it empty.
    const char *errorNames;      // the argument the error line must name
};

// The last case pairs a valid option with a bad one: it must give status 2 and nothing on standard
// output, so a program has to check its whole command line before it prints any help.
const CommandLineCase kCases[] = {
    {.what = "help", .arguments = {"--help"}, .status = 0, .printsOnStandardOutput = true, .errorNames = ""},
    {.what = "short help", .arguments = {"-h"}, .status = 0, .printsOnStandardOutput = true, .errorNames = ""},
    {.what = "version", .arguments = {"--version"}, .status = 0, .printsOnStandardOutput = true, .errorNames = ""},
    {.what = "unknown option", .arguments = {"--frobnicate"}, .status = 2, .printsOnStandardOutput = false,
     .errorNames = "--frobnicate"},
    {.what = "Qt's option", .arguments = {"-platform", "xcb"}, .status = 2, .printsOnStandardOutput = false,
     .errorNames = "-platform"},
    {.what = "stray argument", .arguments = {"agent.example"}, .status = 2, .printsOnStandardOutput = false,
     .errorNames = "agent.example"},
    {.what = "help with a bad option", .arguments = {"--help", "--bogus"}, .status = 2,
     .printsOnStandardOutput = false, .errorNames = "--bogus"},
};

class CommandLine : public testing::TestWithParam<std::string> {
protected:
    // No display and no Qt platform: a program that tried to open a window would fail.
    std::map<std::string, std::string> environment() const
    {
        return {{"PATH", "/usr/bin:/bin"},
                {"HOME", dirs_.root().string()},
                {"KV_WINDIR", windir_.string()},
                {"XDG_RUNTIME_DIR", dirs_.runtime().string()}};
    }

    TestDirs dirs_;
    // Nothing in the fixture creates this directory, so its existence after a run means that the
    // program made it. It is initialised from dirs_ and must stay declared after it.
    std::filesystem::path windir_ = dirs_.root() / "not-yet";
};

TEST_P(CommandLine, AnswersWithoutAWindow)
{
    const std::string program = GetParam();
    for (const CommandLineCase &c : kCases) {
        SCOPED_TRACE(program + ": " + c.what);
        std::vector<std::string> argv = {programPath(program)};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CapturedRun run = runCaptured(argv, environment());
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.printsOnStandardOutput) {
            EXPECT_EQ(run.err, "");
            EXPECT_FALSE(run.out.empty());
        } else {
            EXPECT_EQ(run.out, "");
            // The count is asserted, not just expected, because lines[0] is read next and would
            // not exist if the program had printed nothing.
            const auto lines = linesOf(run.err);
            ASSERT_EQ(lines.size(), 1u) << run.err;
            // With position 0, rfind can match only at the start, so this is a prefix test: for
            // kv_get the line must begin with "kv_get: ".
            EXPECT_EQ(lines[0].rfind(program + ": ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(c.errorNames), std::string::npos) << lines[0];
        }
    }
    // Checked once after the loop: all the cases are given the same path, so one that creates it
    // is enough to fail.
    EXPECT_FALSE(std::filesystem::exists(windir_)) << "the Windows directory was created";
}

TEST_P(CommandLine, HelpGivesTheUsageTheTableAndTheFiles)
{
    const std::string program = GetParam();
    const kv::user::KitProgram &row = describe(program);
    const CapturedRun run = runCaptured({programPath(program), "--help"}, environment());
    ASSERT_EQ(run.status, 0);
    const std::string usage = *row.usage ? std::string(" ") + row.usage : "";
    EXPECT_EQ(run.out.rfind("Usage: " + program + " [--help] [--version]" + usage + "\n", 0), 0u) << run.out;
    for (const std::string &option : linesOf(row.options))
        EXPECT_NE(run.out.find(option + "\n"), std::string::npos) << option;
    EXPECT_NE(run.out.find(row.summary), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Windows directory: " + windir_.string() + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("KV_WSNMP.INI"), std::string::npos);
    for (const std::string &file : linesOf(row.files))
        EXPECT_NE(run.out.find("  " + file + "\n"), std::string::npos) << file;
    EXPECT_NE(run.out.find(program + "(1)"), std::string::npos);
}

TEST_P(CommandLine, VersionIsTheKitsOne)
{
    const std::string program = GetParam();
    const CapturedRun run = runCaptured({programPath(program), "--version"}, environment());
    EXPECT_EQ(run.status, 0);
    // Compared whole, so an extra line or a missing newline fails too.
    EXPECT_EQ(run.out, program + " (KV WinSNMP kit) " + KV_PROJECT_VERSION + "\n");
}

TEST_P(CommandLine, WithoutADisplaySaysSoInOneLineAndEndsWithOne)
{
    const std::string program = GetParam();
    // Only programs that an operator starts must refuse to run without a display. The skip leaves
    // the test here, before the program is started without arguments.
    if (!describe(program).operatorStarts)
        GTEST_SKIP() << program << " shows nothing and runs offscreen instead (HelperWithoutADisplay)";
    const CapturedRun run = runCaptured({programPath(program)}, environment());
    // Status 1 sets a missing display apart from a wrong command line, which ends with 2.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const auto lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind(program + ": no display could be opened", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << lines[0];
    EXPECT_FALSE(std::filesystem::exists(windir_)) << "the Windows directory was created";
}

TEST(HelperWithoutADisplay, RunsOffscreenAndServesTheHub)
{
    TestDirs dirs;
    // A free port for traps keeps the run independent of whatever else listens on this machine.
    dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                          std::to_string(freeUdpPort()) + "\n");
    const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"},
                                                    {"HOME", dirs.root().string()},
                                                    {"KV_WINDIR", dirs.windir().string()},
                                                    {"XDG_RUNTIME_DIR", dirs.runtime().string()}};
    const int helper = startProcess({programPath("kv_wsock")}, env, dirs.windir());
    const auto hub = dirs.runtime() / "kv_wsnmp" / "hub";
    // The helper starts in its own time, so its hub is polled for. The result is kept now, before
    // the wait for the helper's end, and checked afterwards.
    const bool served = waitUntil([&] { return std::filesystem::exists(hub); });
    // With no program to serve, the helper ends by itself after its grace period.
    const auto status = waitProcess(helper, 30s);
    // No status means that the helper still runs after 30 seconds. It is stopped so that it does
    // not outlive the test, and the empty status then fails the comparison with 0 below.
    if (!status)
        stopProcess(helper);
    EXPECT_TRUE(served);
    EXPECT_EQ(status, 0);
}

TEST(CommandLineOutput, HelpThatCannotBeWrittenEndsWithOne)
{
    const std::string program = builtKitPrograms().at(0);
    // The shell takes the argument after the script as $0, so the program's path needs no quoting
    // inside the script. Each write to /dev/full fails as on a full disk, and exec makes the
    // status the program's own.
    const CapturedRun run = runCaptured({"/bin/sh", "-c", "exec \"$0\" --help > /dev/full", programPath(program)},
                                        {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

// The program's name becomes the end of the test's name. GoogleTest takes only letters, digits and
// underscores there, so kv_get works but a name with a hyphen would not.
INSTANTIATE_TEST_SUITE_P(EveryBuiltProgram, CommandLine, testing::ValuesIn(builtKitPrograms()),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
