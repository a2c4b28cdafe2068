// A program's first start: without a local database it says once where the database belongs
// and how to make one, and creates the Windows directory private to its user; a database that
// other users may read brings one warning on standard error and in the helper's log.
#include "tests/install/install_test_support.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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

    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u) << readFile(errors_);
    EXPECT_EQ(lines[0].rfind("kv_get: no local database at " + (fresh / "KV_WSNMP.INI").string() + ": ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("/share/kv-winsnmp/demo/KV_WSNMP.INI"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("kv_wsnmp"), std::string::npos) << lines[0];
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_EQ(modeOf(fresh.parent_path()), 0755u) << "a parent keeps the user's usual mode";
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
