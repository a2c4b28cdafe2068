// Private-profile reads and writes against files in a scratch Windows directory.
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Exercises the private-profile calls through real files in a temporary folder that KV_WINDIR
// names as the Windows directory. SetUp makes the folder and sets the variable, and TearDown
// undoes both. A typical test writes raw bytes with writeFile, goes through
// GetPrivateProfileString or WritePrivateProfileString, and compares the value or the file's exact
// bytes. The variable belongs to the whole process, so tests of this fixture must not run at the
// same time on several threads.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kv_profile_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern then holds the real folder name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        windir_ = pattern;
        ::setenv("KV_WINDIR", windir_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("KV_WINDIR");
        fs::remove_all(windir_);
    }
    void writeFile(const std::string &name, const std::string &contents) const
    {
        std::ofstream(windir_ / name, std::ios::binary) << contents;
    }
    std::string readFile(const std::string &name) const
    {
        std::ifstream in(windir_ / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string read(const char *section, const char *key, int size = 256, const char *file = "KV_WSNMP.INI")
    {
        // Filled with # and not zeros, so a terminator that strlen finds within the buffer must
        // come from the call.
        std::string buffer(static_cast<std::size_t>(size), '#');
        // A missing entry comes back as dflt, which is how the tests tell it from an empty value.
        const int count = GetPrivateProfileString(section, key, "dflt", buffer.data(), size, file);
        EXPECT_EQ(static_cast<std::size_t>(count), std::strlen(buffer.c_str()));
        return buffer.c_str();
    }
    unsigned mode(const std::string &name) const
    {
        struct stat st {};
        EXPECT_EQ(::stat((windir_ / name).c_str(), &st), 0);
        // Keeps the nine permission bits and drops the file type, so results compare with values
        // such as 0600.
        return st.st_mode & 0777;
    }

    fs::path windir_;
};

// Holds the awkward lines: a key before the first section, blanks around a key, a value with its
// own equals sign, a line without one, and sysName twice in different case.
// WritesKeepEveryOtherLineAsItWas spells the same text out in pieces, so a change here must be
// made there too.
constexpr const char *kDatabase = "; kit database\r\n"
                                  "orphan=outside\r\n"
                                  "[Errors]\r\n"
                                  "SNMPErrorLogFileName=snmp.log\r\n"
                                  "  Spaced Key  =value with = sign and trailing blank \r\n"
                                  "NoEquals\r\n"
                                  "\r\n"
                                  "[MIB Variables]\r\n"
                                  "sysDescr=1.3.6.1.2.1.1.1.0,ds,r\r\n"
                                  "sysName=1.3.6.1.2.1.1.5.0,ds,rw\r\n"
                                  "SYSNAME=duplicate\r\n";

TEST_F(ProfileTest, ReadsMatchFileSectionAndKeyWithoutRegardToCase)
{
    writeFile("kv_wsnmp.ini", kDatabase);
    struct Case {
        const char *file, *section, *key;
        int size;
        const char *expected;
    };
    const Case cases[] = {
        {"KV_WSNMP.INI", "Errors", "SNMPErrorLogFileName", 256, "snmp.log"},
        {"Kv_Wsnmp.Ini", "ERRORS", "snmperrorlogfilename", 256, "snmp.log"},
        {"KV_WSNMP.INI", "errors", "Spaced Key", 256, "value with = sign and trailing blank"},
        {"KV_WSNMP.INI", "mib variables", "SysName", 256, "1.3.6.1.2.1.1.5.0,ds,rw"},
        {"KV_WSNMP.INI", "Errors", "SNMPErrorLogFileName", 5, "snmp"},  // cut to size - 1
        {"KV_WSNMP.INI", "Errors", "SNMPErrorLogFileName", 1, ""},
        {"KV_WSNMP.INI", "Errors", "orphan", 256, "dflt"},             // outside any section
        {"KV_WSNMP.INI", "Errors", "NoEquals", 256, "dflt"},           // not an entry
        {"KV_WSNMP.INI", "Errors", "sysName", 256, "dflt"},            // other section's key
        {"KV_WSNMP.INI", "Missing", "x", 256, "dflt"},
        {"OTHER.INI", "Errors", "SNMPErrorLogFileName", 256, "dflt"},  // missing file
        {"OTHER.INI", "Errors", "SNMPErrorLogFileName", 3, "df"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " [" + c.section + "] " + c.key + " size " + std::to_string(c.size));
        EXPECT_EQ(read(c.section, c.key, c.size, c.file), c.expected);
    }
}

// Blanks and tabs around a value are no part of it, as around a key; those inside stay.
TEST_F(ProfileTest, BlanksAndTabsAroundAValueAreDropped)
{
    writeFile("KV_WSNMP.INI", "[MIB Variables]\n"
                              "sysName = 1.3.6.1.2.1.1.5.0,ds\n"
                              "[Errors]\n"
                              "SNMPErrorLogFileName=\t sp.log \t\n"
                              "Inner=a  b\t c \r\n"
                              "Blanks=  \t \n"
                              "[Walk]\n"
                              "MaxRepetitions=25 \n");
    const struct {
        const char *section, *key, *expected;
    } cases[] = {
        {"MIB Variables", "sysName", "1.3.6.1.2.1.1.5.0,ds"},
        {"Errors", "SNMPErrorLogFileName", "sp.log"},
        {"Errors", "Inner", "a  b\t c"},
        {"Errors", "Blanks", ""},
        {"Walk", "MaxRepetitions", "25"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(read(c.section, c.key), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileInt("Walk", "MaxRepetitions", 0, "KV_WSNMP.INI"), 25u);
}

TEST_F(ProfileTest, EverySpellingReachesTheSameFile)
{
    writeFile("kv_wsnmp.ini", "[Errors]\nSNMPErrorLogFileName=lower.log\n");
    writeFile("KV_WSNMP.INI", "[Errors]\nSNMPErrorLogFileName=upper.log\n");
    // The uppercase file wins even when the lowercase name is asked for exactly, and the write
    // below goes to the file the reads came from.
    EXPECT_EQ(read("Errors", "SNMPErrorLogFileName", 256, "kv_wsnmp.ini"), "upper.log");
    EXPECT_EQ(read("Errors", "SNMPErrorLogFileName", 256, "KV_WSNMP.INI"), "upper.log");
    EXPECT_TRUE(WritePrivateProfileString("Errors", "SNMPErrorLogFileName", "new.log", "kv_wsnmp.ini"));
    EXPECT_EQ(readFile("KV_WSNMP.INI"), "[Errors]\nSNMPErrorLogFileName=new.log\n");
}

TEST_F(ProfileTest, ListsKeysInFileOrderOncePerName)
{
    writeFile("KV_WSNMP.INI", kDatabase);
    // SYSNAME repeats sysName in another case, so it is dropped and the first spelling stays.
    EXPECT_EQ(kv::kernel::profileSectionKeys("MIB VARIABLES", "kv_wsnmp.ini"),
              (std::vector<std::string>{"sysDescr", "sysName"}));
    // The key comes back without the blanks around it, and NoEquals, having no equals sign, is not
    // a key.
    EXPECT_EQ(kv::kernel::profileSectionKeys("errors", "KV_WSNMP.INI"),
              (std::vector<std::string>{"SNMPErrorLogFileName", "Spaced Key"}));
    // A missing section and a missing file both give an empty list, not an error.
    EXPECT_TRUE(kv::kernel::profileSectionKeys("Entities", "KV_WSNMP.INI").empty());
    EXPECT_TRUE(kv::kernel::profileSectionKeys("Errors", "NONE.INI").empty());
}

TEST_F(ProfileTest, WritesKeepEveryOtherLineAsItWas)
{
    writeFile("kv_wsnmp.ini", kDatabase);
    struct Case {
        const char *section, *key, *value;
        std::string expected;
    };
    // The expected texts are put together from pieces: kDatabase equals head, the
    // SNMPErrorLogFileName line, errorsRest and mib, in that order. A case changes one place and
    // reuses the rest.
    const std::string head = "; kit database\r\norphan=outside\r\n[Errors]\r\n";
    const std::string errorsRest = "  Spaced Key  =value with = sign and trailing blank \r\nNoEquals\r\n\r\n";
    const std::string mib = "[MIB Variables]\r\nsysDescr=1.3.6.1.2.1.1.1.0,ds,r\r\n"
                            "sysName=1.3.6.1.2.1.1.5.0,ds,rw\r\nSYSNAME=duplicate\r\n";
    const Case cases[] = {
        // replacing keeps the line's own key spelling
        {"errors", "snmperrorlogfilename", "new.log",
         head + "SNMPErrorLogFileName=new.log\r\n" + errorsRest + mib},
        // a new key goes after the section's last non-blank line
        {"Errors", "WINSNMPErrorLogFileName", "w.log",
         head + "SNMPErrorLogFileName=snmp.log\r\n  Spaced Key  =value with = sign and trailing blank \r\n"
                "NoEquals\r\nWINSNMPErrorLogFileName=w.log\r\n\r\n" + mib},
        // a new section is appended after a blank line, in the file's line ending
        {"Transport", "TrapPort", "10162",
         head + "SNMPErrorLogFileName=snmp.log\r\n" + errorsRest + mib + "\r\n[Transport]\r\nTrapPort=10162\r\n"},
        // a null value deletes the key, every spelling of it
        {"MIB VARIABLES", "sysname", nullptr,
         head + "SNMPErrorLogFileName=snmp.log\r\n" + errorsRest + "[MIB Variables]\r\nsysDescr=1.3.6.1.2.1.1.1.0,ds,r\r\n"},
        // a null key deletes the section
        {"errors", nullptr, nullptr, "; kit database\r\norphan=outside\r\n" + mib},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + (c.key ? c.key : "(null)"));
        // Restored for each case, because the one before has changed it.
        writeFile("kv_wsnmp.ini", kDatabase);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "KV_WSNMP.INI"));
        EXPECT_EQ(readFile("kv_wsnmp.ini"), c.expected);
        EXPECT_FALSE(fs::exists(windir_ / "KV_WSNMP.INI")) << "the existing spelling is rewritten";
    }
}

TEST_F(ProfileTest, ACarriageReturnEndingTheFileIsNoPartOfTheLastValue)
{
    // A file cut after the CR of its last CRLF: the value reads the same before and after a
    // write appends a line after it.
    writeFile("kv_wsnmp.ini", "[Contexts]\r\npublic=community\r");
    char value[32];
    GetPrivateProfileString("Contexts", "public", "", value, sizeof value, "KV_WSNMP.INI");
    EXPECT_STREQ(value, "community");
    EXPECT_TRUE(WritePrivateProfileString("Contexts", "private", "secret", "KV_WSNMP.INI"));
    // The write completes the lone CR to CR LF, and the added line takes the same ending.
    EXPECT_EQ(readFile("kv_wsnmp.ini"), "[Contexts]\r\npublic=community\r\nprivate=secret\r\n");
    GetPrivateProfileString("Contexts", "public", "", value, sizeof value, "KV_WSNMP.INI");
    EXPECT_STREQ(value, "community");
}

TEST_F(ProfileTest, FirstWriteCreatesFileAndSectionThatReadBack)
{
    EXPECT_TRUE(WritePrivateProfileString("Contexts", "public", "public", "KV_STATE.INI"));
    EXPECT_TRUE(WritePrivateProfileString("Contexts", "private", "secret", "KV_STATE.INI"));
    // A new file has no line ending to follow and gets plain LF; the second write adds to the
    // existing section instead of opening another.
    EXPECT_EQ(readFile("KV_STATE.INI"), "[Contexts]\npublic=public\nprivate=secret\n");
    EXPECT_EQ(read("contexts", "PRIVATE", 256, "kv_state.ini"), "secret");
    // deleting from a file that does not exist creates nothing
    EXPECT_TRUE(WritePrivateProfileString("Errors", "x", nullptr, "NEW.INI"));
    EXPECT_FALSE(fs::exists(windir_ / "NEW.INI"));
}

// Writes that would split lines, or names that would be written but never read back, are
// refused and leave the file as it was.
TEST_F(ProfileTest, WritesThatCouldNotBeReadBackAreRefused)
{
    struct Case {
        const char *section, *key, *value;
    };
    // Two cases pass a null value: deletion follows the same name rules as writing.
    const Case cases[] = {
        {"Errors", "a", "one\r\n[Evil]\r\nb=two"},
        {"Errors", "a\nb", "v"},
        {"Errors\n", "a", "v"},
        {"Errors", "a=b", "v"},
        {"Errors", "", "v"},
        {"", "a", "v"},
        {"Err]ors", "a", "v"},
        {"Errors", "[Evil]", "v"},   // would open a section
        {"Errors", "[Evil", nullptr},
        {"Errors", ";note", "v"},    // would be a comment
        {"Errors", " lead", "v"},    // read back without its blanks
        {"Errors", "trail\t", "v"},
        {"Errors", " ", "v"},
        {" Errors", "a", "v"},
        {"Errors ", nullptr, nullptr},
    };
    // Written once, before the loop: a refused write leaves these bytes, and the next case starts
    // from them.
    writeFile("KV_WSNMP.INI", kDatabase);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + (c.key ? c.key : "(null)"));
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "KV_WSNMP.INI"));
        EXPECT_EQ(readFile("KV_WSNMP.INI"), kDatabase);
    }
    // Blanks inside a name are kept and read back.
    EXPECT_TRUE(WritePrivateProfileString("Errors", "Inner Blank", "v", "KV_WSNMP.INI"));
    EXPECT_EQ(read("errors", "inner blank"), "v");
}

// A file its owner may not write is never replaced, not even by root, and keeps its contents
// and mode; writes that change nothing still succeed.
TEST_F(ProfileTest, AReadOnlyFileIsNotReplaced)
{
    writeFile("KV_WSNMP.INI", kDatabase);
    ::chmod((windir_ / "KV_WSNMP.INI").c_str(), 0400);
    // Three changes that would alter the file: replace a value, delete a key, delete a section.
    EXPECT_FALSE(WritePrivateProfileString("Errors", "SNMPErrorLogFileName", "new.log", "KV_WSNMP.INI"));
    EXPECT_FALSE(WritePrivateProfileString("MIB Variables", "sysName", nullptr, "KV_WSNMP.INI"));
    EXPECT_FALSE(WritePrivateProfileString("MIB Variables", nullptr, nullptr, "KV_WSNMP.INI"));
    // The value is already snmp.log, so nothing needs writing and the call succeeds in spite of
    // mode 0400.
    EXPECT_TRUE(WritePrivateProfileString("Errors", "SNMPErrorLogFileName", "snmp.log", "KV_WSNMP.INI"));
    EXPECT_EQ(readFile("KV_WSNMP.INI"), kDatabase);
    EXPECT_EQ(mode("KV_WSNMP.INI"), 0400u);
}

// Without the right to make a file in the folder, a write fails and the file stays. Root may
// write any folder, so this is no test when running as root.
TEST_F(ProfileTest, AFolderThatCannotBeWrittenRefusesTheWrite)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write a folder without write permission";
    writeFile("KV_WSNMP.INI", kDatabase);
    ::chmod(windir_.c_str(), 0500);
    // The folder gets its write permission back straight after this call, since remove_all in
    // TearDown needs it to delete the file.
    EXPECT_FALSE(WritePrivateProfileString("Errors", "SNMPErrorLogFileName", "new.log", "KV_WSNMP.INI"));
    ::chmod(windir_.c_str(), 0700);
    EXPECT_EQ(readFile("KV_WSNMP.INI"), kDatabase);
}

TEST_F(ProfileTest, LocalDatabaseIsOwnerOnlyOtherFilesKeepTheUsualMode)
{
    // Fixed so that an ordinary file comes out as 0666 less 022 = 0644; the 0600 of the database
    // must then come from the call itself.
    const mode_t previous = ::umask(022);
    EXPECT_TRUE(WritePrivateProfileString("Contexts", "private", "secret", "kv_wsnmp.ini"));
    EXPECT_EQ(mode("kv_wsnmp.ini"), 0600u);
    EXPECT_TRUE(WritePrivateProfileString("Position", "X", "10", "KV_STATE.INI"));
    EXPECT_EQ(mode("KV_STATE.INI"), 0644u);

    // a hand-made database that others could read becomes owner-only when rewritten
    writeFile("KV_WSNMP.INI", kDatabase);
    // Leaves the uppercase file as the one spelling, so the write cannot go to the earlier
    // owner-only file.
    fs::remove(windir_ / "kv_wsnmp.ini");
    ::chmod((windir_ / "KV_WSNMP.INI").c_str(), 0644);
    EXPECT_TRUE(WritePrivateProfileString("Contexts", "private", "secret", "KV_WSNMP.INI"));
    EXPECT_EQ(mode("KV_WSNMP.INI"), 0600u);
    ::umask(previous);
}

// Reads of a file that has not changed for a while are served from memory: every way the file
// can change is still seen by the very next read.
TEST_F(ProfileTest, ASettledFileIsReadAgainAtOnceWhateverChangedIt)
{
    // Each case alters what k reads as in its own way and names the value the next read must give;
    // dflt stands for a file that is gone.
    const struct {
        const char *what;
        std::function<void(const fs::path &folder)> change;
        std::string after;
    } cases[] = {
        {"edited in place, the same size",
         [](const fs::path &folder) {
             // Opening with both in and out does not truncate. [S], the newline and k= take 6
             // bytes, so two lands exactly on one and the size stays 10: a check of the size alone
             // would miss it.
             std::fstream file(folder / "kv_wsnmp.ini", std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(6);
             file << "two";
         },
         "two"},
        {"replaced by another file",
         [](const fs::path &folder) {
             // The replacement is 10 bytes long as well, but it is another file under the same
             // name.
             std::ofstream(folder / "new.ini", std::ios::binary) << "[S]\nk=new\n";
             fs::rename(folder / "new.ini", folder / "kv_wsnmp.ini");
         },
         "new"},
        {"removed", [](const fs::path &folder) { fs::remove(folder / "kv_wsnmp.ini"); }, "dflt"},
        {"another spelling that comes first added",
         [](const fs::path &folder) { std::ofstream(folder / "KV_WSNMP.INI", std::ios::binary) << "[S]\nk=lower\n"; },
         "lower"},
        {"written by this program",
         [](const fs::path &) { WritePrivateProfileString("S", "k", "own", "KV_WSNMP.INI"); }, "own"},
    };
    // One folder per case lets a single wait serve them all, and keeps one case's change out of
    // the others.
    std::vector<fs::path> folders;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        folders.push_back(windir_ / std::to_string(i));
        fs::create_directory(folders.back());
        std::ofstream(folders.back() / "kv_wsnmp.ini", std::ios::binary) << "[S]\nk=one\n";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3500)); // until the files count as settled
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        ::setenv("KV_WINDIR", folders[i].c_str(), 1);
        EXPECT_EQ(read("S", "k"), "one");
        // A second read with another case of the same names, still before the change, must agree
        // with the first.
        EXPECT_EQ(read("s", "K"), "one");
        cases[i].change(folders[i]);
        // No wait between change and read: the new state must show at once.
        EXPECT_EQ(read("S", "k"), cases[i].after);
    }
}

TEST_F(ProfileTest, ProfileIntReadsLeadingDecimalDigits)
{
    // Y skips the blank and stops at p, giving 45. Z exists but has no digits and gives 0, not the
    // default; only the absent W gives 7. N shows that -1 comes back as the 16-bit value 0xFFFF.
    writeFile("KV_STATE.INI", "[Position]\nX=120\nY= 45px\nZ=abc\nN=-1\n");
    EXPECT_EQ(GetPrivateProfileInt("position", "x", 7, "KV_STATE.INI"), 120);
    EXPECT_EQ(GetPrivateProfileInt("Position", "Y", 7, "KV_STATE.INI"), 45);
    EXPECT_EQ(GetPrivateProfileInt("Position", "Z", 7, "KV_STATE.INI"), 0);
    EXPECT_EQ(GetPrivateProfileInt("Position", "N", 7, "KV_STATE.INI"), 0xFFFF);
    EXPECT_EQ(GetPrivateProfileInt("Position", "W", 7, "KV_STATE.INI"), 7);
}

TEST_F(ProfileTest, WindowsDirectoryFollowsTheEnvironment)
{
    char buffer[512];
    ASSERT_GT(GetWindowsDirectory(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), windir_.string());
    EXPECT_GT(GetWindowsDirectory(buffer, 2), 2) << "too small a buffer reports the size needed";

    ::unsetenv("KV_WINDIR");
    ::setenv("XDG_CONFIG_HOME", (windir_ / "config").c_str(), 1);
    // With KV_WINDIR unset the folder falls back to kv_wsnmp under XDG_CONFIG_HOME. Neither config
    // nor kv_wsnmp exists beforehand, so the check after it shows that the call creates both.
    EXPECT_EQ(kv::kernel::windowsDirectory(), (windir_ / "config" / "kv_wsnmp").string());
    EXPECT_TRUE(fs::is_directory(windir_ / "config" / "kv_wsnmp"));
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace

// Several entries written together land in one replacement of the file, or, when one of them
// cannot be stored or the file not replaced, none do.
TEST_F(ProfileTest, EntriesWrittenTogetherAreAllWrittenOrNone)
{
    using kv::kernel::ProfileEntry;
    writeFile("KV_WSNMP.INI", kDatabase);
    EXPECT_FALSE(kv::kernel::writeProfileEntries("KV_WSNMP.INI", {
        {.section = "MIB Variables", .key = "ifDescr.1", .value = "1.3.6.1.2.1.2.2.1.2.1,ds,ro"},
        {.section = "MIB Variables", .key = "bad=key", .value = "v"},
    }));
    EXPECT_EQ(readFile("KV_WSNMP.INI"), kDatabase);

    EXPECT_TRUE(kv::kernel::writeProfileEntries("kv_wsnmp.ini", {
        {.section = "MIB Variables", .key = "ifDescr.1", .value = "1.3.6.1.2.1.2.2.1.2.1,ds,ro"},
        {.section = "MIB Modules", .key = "IF-MIB", .value = "/usr/share/kv-winsnmp/mibs/IF-MIB.txt"},
    }));
    EXPECT_EQ(read("MIB Variables", "ifDescr.1"), "1.3.6.1.2.1.2.2.1.2.1,ds,ro");
    EXPECT_EQ(read("MIB Modules", "IF-MIB"), "/usr/share/kv-winsnmp/mibs/IF-MIB.txt");
    EXPECT_EQ(read("MIB Variables", "sysName"), "1.3.6.1.2.1.1.5.0,ds,rw");
    EXPECT_EQ(mode("KV_WSNMP.INI") & 077, 0u);

    const std::string written = readFile("KV_WSNMP.INI");
    ::chmod((windir_ / "KV_WSNMP.INI").c_str(), 0400);
    EXPECT_FALSE(kv::kernel::writeProfileEntries("KV_WSNMP.INI", {{.section = "Errors", .key = "x", .value = "y"}}));
    EXPECT_EQ(readFile("KV_WSNMP.INI"), written);
}
