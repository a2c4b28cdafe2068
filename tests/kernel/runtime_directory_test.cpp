// Choosing the user's private runtime folder: the usual places, and a folder in /tmp that
// another user made first (or that others may reach) left alone for the user's cache folder.
#include "platform/kernel/runtime_directory.h"
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using kv::kernel::chooseRuntimeDirectory;
using kv::kernel::RuntimePlaces;

// Only the case that needs root gives a folder to this id. There getuid() is 0, so 65534 is sure
// to be someone else.
constexpr uid_t kOtherUser = 65534;

// Points chooseRuntimeDirectory at places below a test directory instead of the machine's own.
// Each test changes places() as it needs and compares the answer with shared() and cache().
class RuntimeDirectoryTest : public ::testing::Test {
protected:
    // Only the temporary place exists at the start. The cache base is left missing, so choosing
    // the cache folder also has to make its parent.
    void SetUp() override { fs::create_directory(root_ / "tmp"); }

    // With runtimeBase empty the temporary place comes next, and the cache is what remains after
    // that. A test that wants the runtime place fills it in.
    RuntimePlaces places() const
    {
        return {.runtimeBase = {}, .temporaryBase = (root_ / "tmp").string(), .cacheBase = (root_ / "cache").string()};
    }
    // The user id is part of this name, as users share the temporary place; the cache folder's
    // name goes without it. Both are compared exactly with the chooser's answer.
    std::string shared() const { return (root_ / "tmp" / ("kv_wsnmp-" + std::to_string(getuid()))).string(); }
    std::string cache() const { return (root_ / "cache" / "kv_wsnmp").string(); }
    // lstat reports a link itself, not the folder it leads to. The mask drops the file type and
    // keeps the permission, set-id and sticky bits. A missing path gives 0, which matches no
    // expected mode.
    static mode_t mode(const std::string &path)
    {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    kvtest::TestDirs dirs_;
    // Must stay below dirs_: members are initialised in order of declaration, and this one is read
    // from dirs_.
    const fs::path root_ = dirs_.work();
};

TEST_F(RuntimeDirectoryTest, UsualPlacesAreUsedAndMadePrivate)
{
    RuntimePlaces withRuntime = places();
    withRuntime.runtimeBase = (root_ / "run").string();
    fs::create_directory(withRuntime.runtimeBase);
    const auto fromRuntime = chooseRuntimeDirectory(withRuntime);
    EXPECT_EQ(fromRuntime.directory, withRuntime.runtimeBase + "/kv_wsnmp");
    EXPECT_EQ(fromRuntime.notice, "");
    EXPECT_EQ(mode(withRuntime.runtimeBase + "/kv_wsnmp"), 0700u);

    const auto fromTemporary = chooseRuntimeDirectory(places());
    EXPECT_EQ(fromTemporary.directory, shared());
    EXPECT_EQ(fromTemporary.notice, "");
    EXPECT_EQ(mode(shared()), 0700u);
    // A usable earlier place must leave no trace in the cache.
    EXPECT_FALSE(fs::exists(cache()));
}

// A folder in the temporary place that is not this user's own private folder is never used
// nor changed; every program then takes the same cache folder, and the user is told why.
TEST_F(RuntimeDirectoryTest, SquattedTemporaryFolderIsLeftForTheCacheFolder)
{
    // The problem text is matched word for word inside the notice. modeAfter is the mode the
    // squatted path must still have once the chooser has run.
    struct Case {
        const char *name;
        std::function<bool(const std::string &)> squat; // false: cannot be arranged here
        const char *problem;
        mode_t modeAfter;
        bool needsRoot = false;
    };
    // The open folder gets its mode through chmod because the umask would take bits away from the
    // mode given to mkdir.
    const Case cases[] = {
        {.name = "another user's",
         .squat = [](const std::string &path) { return ::mkdir(path.c_str(), 0700) == 0 &&
                                                        ::chown(path.c_str(), kOtherUser, kOtherUser) == 0; },
         .problem = "it belongs to another user",
         .modeAfter = 0700,
         .needsRoot = true},
        {.name = "open to others",
         .squat = [](const std::string &path) { return ::mkdir(path.c_str(), 0700) == 0 &&
                                                        ::chmod(path.c_str(), 0777) == 0; },
         .problem = "others may reach it",
         .modeAfter = 0777},
        {.name = "a link to another folder",
         .squat = [this](const std::string &path) {
             // The target is private and belongs to this user, so a check that followed the link
             // would accept it. Only looking at the link itself gives "it is not a directory".
             fs::create_directory(root_ / "elsewhere");
             fs::permissions(root_ / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
             return ::symlink((root_ / "elsewhere").c_str(), path.c_str()) == 0; },
         .problem = "it is not a directory",
         .modeAfter = 0777},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "cache");
        // The path must be free again, or the next mkdir or symlink would fail. For a link this
        // removes the link and not its target.
        fs::remove_all(shared());
        if (c.needsRoot && getuid() != 0) {
            std::printf("[ SKIPPED  ] %s: giving a folder to another user needs root\n", c.name);
            // Moves on to the next case; GTEST_SKIP would end the whole test.
            continue;
        }
        ASSERT_TRUE(c.squat(shared())) << "could not arrange the folder";
        // The first round has to make the cache folder, the second finds it already there. Both
        // must give the same folder and the same notice.
        for (int program = 0; program < 2; ++program) {
            const auto choice = chooseRuntimeDirectory(places());
            EXPECT_EQ(choice.directory, cache());
            EXPECT_EQ(choice.notice, "the runtime folder " + shared() + " is not used (" + c.problem + "); " +
                                         cache() + " is used instead");
        }
        EXPECT_EQ(mode(cache()), 0700u);
        EXPECT_EQ(mode(shared()), c.modeAfter) << "the squatted folder was changed";
        // is_empty follows a link, so in the link case this looks into the target folder.
        EXPECT_TRUE(fs::is_empty(fs::path(shared()))) << "something was made in the squatted folder";
    }
}

TEST_F(RuntimeDirectoryTest, NoPrivateFolderIsSaidAndRefused)
{
    // Group and others may read this folder, so the temporary place is refused and only the cache
    // base could still help.
    ASSERT_EQ(::mkdir(shared().c_str(), 0755), 0);

    RuntimePlaces noCache = places();
    noCache.cacheBase.clear();
    const auto withoutCache = chooseRuntimeDirectory(noCache);
    EXPECT_EQ(withoutCache.directory, std::nullopt);
    EXPECT_NE(withoutCache.notice.find("no cache folder"), std::string::npos) << withoutCache.notice;

    RuntimePlaces longRuntime = places();
    // 120 characters are fine for a folder name but already more than the 108 bytes of a local
    // socket address on Linux. The cache base is still set here, so the missing answer shows that
    // a too long path is refused without trying another place.
    longRuntime.runtimeBase = (root_ / std::string(120, 'r')).string();
    fs::create_directory(longRuntime.runtimeBase);
    const auto tooLong = chooseRuntimeDirectory(longRuntime);
    EXPECT_EQ(tooLong.directory, std::nullopt);
    EXPECT_NE(tooLong.notice.find("too long for a local socket"), std::string::npos) << tooLong.notice;
    // The length has to be checked before the folder is made.
    EXPECT_FALSE(fs::exists(longRuntime.runtimeBase + "/kv_wsnmp"));
}

} // namespace
