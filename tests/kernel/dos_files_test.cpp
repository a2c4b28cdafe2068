// DOS file calls and the log date and time forms.
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks the DOS-style file calls, the log clock, the tick count and global memory through
// platform/windows.h. The file tests work in a mkdtemp folder that they remove at the end, and
// compare results with what std::filesystem sees. setPrivateFileCreation and umask stay in force
// after the call that sets them, so the tests switch them back once the files are created.
TEST(DosFilesTest, CreateTruncatesOpenSeeksToEndAndAppends)
{
    std::string pattern = (fs::temp_directory_path() / "kv_dos_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/log.txt";

    HFILE file = _lcreat(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "first line\r\n", 12), 12);
    EXPECT_EQ(_lclose(file), 0);

    file = _lopen(path.c_str(), OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    // The file opens at position 0; without this seek the second line would overwrite the first.
    // The result is the new position, 12, the length of the first line.
    EXPECT_EQ(_llseek(file, 0, FILE_END), 12);
    EXPECT_EQ(_lwrite(file, "second\r\n", 8), 8);
    EXPECT_EQ(_lclose(file), 0);

    file = _lopen(path.c_str(), OF_READ);
    char buffer[64] = {};
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 20);
    EXPECT_EQ(std::string(buffer), "first line\r\nsecond\r\n");
    EXPECT_EQ(_lwrite(file, "x", 1), static_cast<UINT>(-1)) << "opened for reading only";
    EXPECT_EQ(_hwrite(file, "x", 1), -1) << "opened for reading only";
    _lclose(file);

    // A write past the 64 KB that _lwrite's count can give, whole.
    const std::string large(200000, 'w');
    file = _lcreat(path.c_str(), 0);
    EXPECT_EQ(_hwrite(file, large.data(), static_cast<LONG>(large.size())), static_cast<LONG>(large.size()));
    EXPECT_EQ(_llseek(file, 0, FILE_END), static_cast<LONG>(large.size()));
    _lclose(file);

    file = _lcreat(path.c_str(), 0);
    EXPECT_EQ(_llseek(file, 0, FILE_END), 0) << "_lcreat truncates";
    _lclose(file);

    EXPECT_EQ(_lopen((pattern + "/missing").c_str(), OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(_lcreat((pattern + "/no/such/dir").c_str(), 0), HFILE_ERROR);

    // With umask 022 an ordinary new file gets 0666 less 022 = 0644, so the 0600 of traps.log can
    // come only from the private switch.
    const mode_t previous = ::umask(022);
    kv::kernel::setPrivateFileCreation(true);
    _lclose(_lcreat((pattern + "/traps.log").c_str(), 0));
    kv::kernel::setPrivateFileCreation(false);
    _lclose(_lcreat((pattern + "/plain.log").c_str(), 0));
    ::umask(previous);
    EXPECT_EQ(fs::status(pattern + "/traps.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(pattern + "/plain.log").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::remove_all(pattern);
}

// A private file that already exists loses every permission of others before it is emptied;
// one whose mode cannot be changed (another user's, writable by all) is refused as it stands.
TEST(DosFilesTest, PrivateCreationMakesAnExistingFileOwnerOnlyOrRefusesIt)
{
    std::string pattern = (fs::temp_directory_path() / "kv_dos_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // mkdtemp gives 0700. The other user below needs search permission on the folder, or the open
    // would fail for the folder and not for the file's mode.
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string path = pattern + "/traps.log";
    const auto writeOld = [&] {
        std::ofstream(path) << "old contents\r\n";
        // Sets exactly 0666 whatever the umask, so another user may write the file but does not
        // own it.
        fs::permissions(path, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    };

    writeOld();
    kv::kernel::setPrivateFileCreation(true);
    HFILE file = _lcreat(path.c_str(), 0);
    kv::kernel::setPrivateFileCreation(false);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(path), 0u);

    if (::geteuid() != 0) {
        fs::remove_all(pattern);
        GTEST_SKIP() << "refusing another user's file needs root to make one and become another user";
    }
    writeOld();
    // Giving up root cannot be undone, so a child does it. The group changes first, since after
    // setuid the right to change it is gone. The child reports by exit code, as its own test
    // failures would not reach the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As another user the file is writable but its mode is not ours to change.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        kv::kernel::setPrivateFileCreation(true);
        ::_exit(_lcreat(path.c_str(), 0) == HFILE_ERROR ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was taken, 2: no other user to become";
    std::ifstream in(path);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "old contents\r\n") << "a refused file is not emptied";
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);
    fs::remove_all(pattern);
}

TEST(LogClockTest, DateAndTimeAreEightCharactersEach)
{
    struct Case {
        SYSTEMTIME time;
        const char *date, *clock;
    };
    // SYSTEMTIME lists year, month, weekday, day, hour, minute, second, milliseconds: in the first
    // case 2 is the weekday and 14 the day. The year shows its last two digits, so 2107 gives 07.
    const Case cases[] = {
        {{1995, 3, 2, 14, 10, 2, 33, 0}, "03/14/95", "10:02:33"},
        {{2000, 1, 6, 1, 0, 0, 0, 0}, "01/01/00", "00:00:00"},
        {{2024, 12, 2, 31, 23, 59, 59, 999}, "12/31/24", "23:59:59"},
        {{2107, 7, 0, 4, 13, 5, 9, 0}, "07/04/07", "13:05:09"},
    };
    for (const Case &c : cases) {
        char date[9], clock[9];
        kv::kernel::formatLogDate(c.time, date);
        kv::kernel::formatLogTime(c.time, clock);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(clock, c.clock);
    }
}

TEST(LogClockTest, LocalTimeAndTicksMove)
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2020);
    EXPECT_TRUE(now.wMonth >= 1 && now.wMonth <= 12);
    const DWORD start = GetTickCount();
    ::usleep(20000);
    // Asking for 5 ms less than the sleep leaves room for the clock's rounding.
    EXPECT_GE(GetTickCount() - start, 15u);
}

// The tick count is the system's uptime, not the program's: a program started a moment ago
// reads what every other program reads.
TEST(LogClockTest, TicksCountFromTheSystemsStart)
{
    timespec boot{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &boot), 0);
    // 12 s and 345678901 ns give 12345 ms. The sum is made in the wider type and then cut to a
    // DWORD, so it wraps like a tick count.
    const auto sinceBoot = static_cast<DWORD>(static_cast<unsigned long long>(boot.tv_sec) * 1000u +
                                              static_cast<unsigned long long>(boot.tv_nsec) / 1000000u);
    // Read later than boot, the tick count must not be smaller: an unsigned difference below 0
    // wraps to a huge number and fails.
    EXPECT_LT(GetTickCount() - sinceBoot, 1000u) << "since boot " << sinceBoot << " ms";
}

TEST(GlobalMemoryTest, ZeroInitFillsTheBlock)
{
    auto *block = static_cast<unsigned char *>(GlobalAllocPtr(GHND, 4096));
    ASSERT_NE(block, nullptr);
    // ASSERT stops at the first nonzero byte instead of reporting thousands.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(block[i], 0);
    GlobalFreePtr(block);
}

} // namespace
