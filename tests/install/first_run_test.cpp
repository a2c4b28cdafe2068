// A program's first start: without a local database it says once where the database belongs
// and how to make one, offers in a box to make it from the kit's sample, and creates the
// Windows directory private to its user; a database that other users may read brings one
// warning on standard error and in the helper's log.
#include "tests/install/install_test_support.h"

#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string databaseOnLoopback()
{
    return "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n";
}

class FirstRun : public testing::Test {
protected:
    // kv_get with its standard error in a file, under the usual umask.
    std::unique_ptr<Program> startGet(const std::map<std::string, std::string> &env = {})
    {
        return std::make_unique<Program>(
            "kv_get",
            std::vector<std::string>{"/bin/sh", "-c", "umask 022; exec \"$0\" 2>\"$1\"", programPath("kv_get"),
                                     errors_.string()},
            dirs_, env);
    }
    std::vector<std::string> errorLines() const { return linesOf(readFile(errors_)); }
    bool mainWindowShows(Program &get)
    {
        return get.waitWindow([](const json &w) { return w["class"] == "KV_GET" && w["visible"] == true; })
            .has_value();
    }

    TestDirs dirs_;
    fs::path errors_ = dirs_.root() / "stderr.txt";
};

TEST_F(FirstRun, WithoutADatabaseSaysWhereItBelongsAndMakesThePrivateWindowsDirectory)
{
    // A helper already serves the hub (from a database on loopback), so kv_get starts none.
    dirs_.writeWinFile("KV_WSNMP.INI", databaseOnLoopback());
    Program helper("kv_wsock", dirs_);
    const fs::path fresh = dirs_.root() / "config" / "kv_wsnmp";
    auto get = startGet({{"KV_WINDIR", fresh.string()}});
    ASSERT_TRUE(mainWindowShows(*get));
    const auto box = get->waitMessageBox();
    ASSERT_TRUE(box);
    get->answer(*box, "No");

    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u) << readFile(errors_);
    EXPECT_EQ(lines[0].rfind("kv_get: no local database at " + (fresh / "KV_WSNMP.INI").string() + ": ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("/share/kv-winsnmp/demo/KV_WSNMP.INI"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("kv_wsnmp"), std::string::npos) << lines[0];
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_EQ(modeOf(fresh.parent_path()), 0755u) << "a parent keeps the user's usual mode";
}

// Every program that reads the database at its start, with the box it brings when there is none.
struct FirstRunProgram {
    const char *program;
    const char *mainClass;
};
const FirstRunProgram kOperatorPrograms[] = {
    {.program = "kv_get", .mainClass = "KV_GET"},     {.program = "kv_set", .mainClass = "KV_SET"},
    {.program = "kv_poll", .mainClass = "KV_POLL"},   {.program = "kv_walk", .mainClass = "KV_WALK"},
    {.program = "kv_traps", .mainClass = "KV_TRAPS"}, {.program = "kv_alert", .mainClass = "KV_ALERT"},
    {.program = "kv_wsnmp", .mainClass = "KV_WSNMP"},
};

// The programs start with no database in a Windows directory of their own, served by a helper
// that runs on a database on loopback.
class FirstRunBox : public FirstRun {
protected:
    void SetUp() override
    {
        dirs_.writeWinFile("KV_WSNMP.INI", databaseOnLoopback());
        helper_ = std::make_unique<Program>("kv_wsock", dirs_);
    }
    std::unique_ptr<Program> start(const std::string &program, const std::map<std::string, std::string> &env = {})
    {
        auto all = env;
        all["KV_WINDIR"] = fresh_.string();
        return std::make_unique<Program>(program, dirs_, all);
    }
    // The box the program shows at its start, checked to be owned by its main window.
    json startBox(Program &program, const std::string &mainClass)
    {
        const int main = program.mainWindow(mainClass);
        const auto box = program.waitMessageBox();
        if (!box)
            ADD_FAILURE() << "no box: " << program.windows().dump();
        else
            EXPECT_EQ((*box)["owner"], main) << box->dump();
        return box.value_or(json::object());
    }
    fs::path database() const { return fresh_ / "KV_WSNMP.INI"; }

    std::unique_ptr<Program> helper_;
    fs::path fresh_ = dirs_.root() / "fresh";
};

TEST_F(FirstRunBox, EveryProgramOffersTheSampleAndGoesOnWithoutItOnNo)
{
    for (const FirstRunProgram &p : kOperatorPrograms) {
        SCOPED_TRACE(p.program);
        auto program = start(p.program);
        const json box = startBox(*program, p.mainClass);
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box["buttons"], json::array({"Yes", "No"}));
        EXPECT_EQ(box["icon"], "question");
        const std::string text = box["text"];
        EXPECT_NE(text.find("KV_WSNMP.INI in " + fresh_.string()), std::string::npos) << text;
        EXPECT_NE(text.find("/share/kv-winsnmp/demo/KV_WSNMP.INI"), std::string::npos) << text;
        program->answer(box, "No");
        ASSERT_TRUE(program->waitWindowGone(box["hwnd"]));
        EXPECT_TRUE(program->messageBoxes().empty());
        EXPECT_FALSE(fs::exists(database()));
        EXPECT_EQ(program->exitThroughMenu(), 0);
    }
}

TEST_F(FirstRunBox, YesCreatesThePrivateDatabaseFromTheSampleAndTheListsShowIt)
{
    auto get = start("kv_get");
    const json box = startBox(*get, "KV_GET");
    ASSERT_FALSE(box.empty());
    get->answer(box, "Yes");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database()); }));
    EXPECT_EQ(modeOf(database()), 0600u);
    const std::string sample = readFile(fs::path(KV_SOURCE_DIR) / "share/demo/KV_WSNMP.INI");
    EXPECT_EQ(readFile(database()), sample);
    // The sample binds the helper as the kit does by default, and keeps the demo agent.
    EXPECT_EQ(sample.find("HostAddress"), std::string::npos);
    EXPECT_NE(sample.find("\ndemo-agent="), std::string::npos);

    using namespace object_selection;
    const int dialog = get->openDialog(get->mainWindow("KV_GET"), kMenuAddress, "Object Selection");
    const auto agents = get->control(dialog, kAgentCombo);
    ASSERT_TRUE(agents);
    EXPECT_EQ((*agents)["items"], json::array({"demo-agent"}));
    const auto rows = get->control(dialog, kRowCombo[0]);
    ASSERT_TRUE(rows);
    EXPECT_NE(std::find((*rows)["items"].begin(), (*rows)["items"].end(), "sysName"), (*rows)["items"].end())
        << rows->dump();
}

TEST_F(FirstRunBox, AMissingSampleIsSaidInTheBox)
{
    const fs::path emptyShare = dirs_.root() / "share";
    fs::create_directories(emptyShare);
    auto get = startGet({{"KV_WINDIR", fresh_.string()}, {"KV_SHARE_DIR", emptyShare.string()}});
    const json box = startBox(*get, "KV_GET");
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box["buttons"], json::array({"OK"}));
    const std::string text = box["text"];
    EXPECT_NE(text.find((emptyShare / "demo/KV_WSNMP.INI").string() + " is missing"), std::string::npos) << text;
    get->answer(box);
    ASSERT_TRUE(get->waitWindowGone(box["hwnd"]));
    EXPECT_FALSE(fs::exists(database()));
    // Standard error gives no advice to copy what is not there.
    EXPECT_EQ(errorLines(), (std::vector<std::string>{"kv_get: no local database at " + database().string() +
                                                      ": make one with the database editor kv_wsnmp (the sample " +
                                                      (emptyShare / "demo/KV_WSNMP.INI").string() + " is missing)"}));
}

TEST_F(FirstRun, ADatabaseOthersMayReadBringsOneWarningHereAndInTheHelpersLog)
{
    dirs_.writeWinFile("KV_WSNMP.INI", databaseOnLoopback());
    fs::permissions(dirs_.windir() / "KV_WSNMP.INI", fs::perms(0644), fs::perm_options::replace);
    auto get = startGet();
    ASSERT_TRUE(mainWindowShows(*get));

    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u) << readFile(errors_);
    EXPECT_EQ(lines[0], "kv_get: warning: the local database " + (dirs_.windir() / "KV_WSNMP.INI").string() +
                            " is readable by other users and holds community strings; make it private with "
                            "chmod 600");
    // The helper kv_get started runs in the Windows directory and logs what it found.
    const fs::path log = dirs_.windir() / "KV_WSOCK.LOG";
    ASSERT_TRUE(waitUntil([&] { return readFile(log).find("readable by other users") != std::string::npos; }))
        << readFile(log);
    const auto logLines = linesOf(readFile(log));
    ASSERT_EQ(logLines.size(), 1u) << readFile(log);
    EXPECT_NE(logLines[0].find(" warning: the local database "), std::string::npos) << logLines[0];
    EXPECT_EQ(logLines[0].substr(logLines[0].size() - 4), "(0)\r") << logLines[0];
}

TEST_F(FirstRun, APrivateDatabaseBringsNoWord)
{
    dirs_.writeWinFile("KV_WSNMP.INI", databaseOnLoopback());
    fs::permissions(dirs_.windir() / "KV_WSNMP.INI", fs::perms(0600), fs::perm_options::replace);
    auto get = startGet();
    ASSERT_TRUE(mainWindowShows(*get));
    EXPECT_EQ(readFile(errors_), "");
}

} // namespace
