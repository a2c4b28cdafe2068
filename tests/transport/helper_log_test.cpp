#include "transport/helper_log.h"

#include "tests/transport/transport_test_support.h"
#include "transport/resources.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kv::wsock;
using transport_test::HelperDirectories;

namespace {

class HelperLogTest : public testing::Test {
protected:
    void SetUp() override { transport_test::ensureApplication(); }

    // Members are constructed in this order, so the directories are there before the log and
    // outlast it. Both are built before SetUp runs.
    HelperDirectories directories;
    HelperLog log{transport_test::helperModule()};
};

// The entries are the expected lines without their time stamps: the message with its code in
// parentheses and, for a nonzero code, a second line with the WinSock text.
struct LogCase {
    UINT messageId;
    short code;
    std::vector<std::string> entries;
};

TEST_F(HelperLogTest, WritesTheMessageLineAndTheWinSockTextOfANonzeroCode)
{
    const LogCase cases[] = {
        {IDS_WSASTARTUP_FAILED, 10092,
         {"WSAStartup Failed(10092)", "[10092 - WSAVERNOTSUPPORTED] WINSOCK DLL Version out of range(10092)"}},
        {IDS_EMPTY_QUEUE, 0, {"Send Request On An Empty Queue(0)"}},
        {IDS_SENDTO_FAILED, 10035, {"SendTo Failed(10035)", "[10035 - WSAEWOULDBLOCK] Operation would block(10035)"}},
        {IDS_SENDTO_FAILED, 10055,
         {"SendTo Failed(10055)", "[10055 - WSAENOBUFFS] No buffer space available(10055)"}},
        {IDS_RECVFROM_FAILED, 10000, {"RecvFrom Failed(10000)", "[0 - WSABASEERR]] No Error(10000)"}},
        // The longest texts are written whole.
        {IDS_GETHOSTBYNAME_FAILED, 11003,
         {"Gethostbyname Failed(11003)",
          "[11003 - WSANO_RECOVERY] Non-Recoverable errors: FORMERR, REFUSED, NOTIMP(11003)"}},
        // A code without a WinSock text (the size of a buffer) gives a second line without text.
        {IDS_BUFFER_ALLOC_FAILED, 8192, {"GlobalAllocPtr Failed(8192)", "(8192)"}},
        {IDS_ANOTHER_HELPER_SERVES, 0, {"Another Helper Serves The Hub, This One Ends(0)"}},
    };
    for (const LogCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.messageId << " code " << c.code);
        // The same log object serves all the cases, so it has to create the file anew after each
        // removal; otherwise the next case would find no entries.
        std::filesystem::remove(directories.logPath());
        log.write(c.messageId, c.code);
        EXPECT_EQ(directories.logEntries(), c.entries);
    }
}

TEST_F(HelperLogTest, IsCreatedOnTheFirstEntryAndOnlyEverAppendedTo)
{
    EXPECT_FALSE(directories.logExists());
    log.write(IDS_EMPTY_QUEUE, 0);
    ASSERT_TRUE(directories.logExists());
    log.write(IDS_ZERO_SIZE_ENTRY, 0);
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Send Request On An Empty Queue(0)", "Existing Queue Entry of Zero Size(0)"}));

    // A log left by an earlier run keeps its lines.
    {
        // Truncating replaces the two entries above, so a log that kept its own idea of the file's
        // length or contents would be found out by the next write.
        std::ofstream earlier(directories.logPath(), std::ios::binary | std::ios::trunc);
        earlier << "01/02/03 04:05:06 SendTo Failed(10051)\r\n";
    }
    log.write(IDS_EMPTY_QUEUE, 0);
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"SendTo Failed(10051)", "Send Request On An Empty Queue(0)"}));
}

TEST_F(HelperLogTest, AnEntryThatCannotBeWrittenIsSaidOnStandardErrorOnceAndAgainWhenWritingWorks)
{
    // A directory in that place makes the write fail even for a privileged user, which taking away
    // file permissions would not do.
    std::filesystem::create_directory(directories.logPath()); // a directory where the file belongs
    testing::internal::CaptureStderr();
    log.write(IDS_SENDTO_FAILED, 10051);
    log.write(IDS_EMPTY_QUEUE, 0);
    const std::string failing = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_directory(directories.logPath()));
    // Two writes failed but the text appears once, with the path and the system's reason.
    EXPECT_EQ(failing, "KV_WSOCK: cannot write " + directories.logPath().string() +
                           " (Is a directory); its entries are lost until it can be written again\n")
        << "said once, not once per entry";

    // The directory is empty, so it can be removed. The first write that succeeds reports the
    // recovery and the second one says nothing.
    std::filesystem::remove(directories.logPath());
    testing::internal::CaptureStderr();
    log.write(IDS_EMPTY_QUEUE, 0);
    log.write(IDS_EMPTY_QUEUE, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "KV_WSOCK: " + directories.logPath().string() + " is written again\n");
    // The entries that failed earlier are lost, not kept for later: the SendTo failure is missing
    // here.
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Send Request On An Empty Queue(0)", "Send Request On An Empty Queue(0)"}));
}

// The log on a clock of the test's own.
class HelperLogFloodTest : public HelperLogTest {
protected:
    // Starts one hour after the clock's epoch, not at it, where a default-constructed time point
    // lies. It is declared before the log that reads it.
    HelperLog::Clock::time_point now{std::chrono::hours(1)};
    // The function reads now through the fixture at each call, so adding to now moves the log's
    // time at once.
    HelperLog clocked{transport_test::helperModule(), [this] { return now; }};
};

TEST_F(HelperLogFloodTest, ARepeatedEntryIsWrittenAFewTimesASecondThenSummed)
{
    // The clock stands still throughout the loop, so all 100000 writes fall into the same second.
    for (int i = 0; i < 100000; ++i)
        clocked.write(IDS_RECVFROM_FAILED, 10040);
    clocked.write(IDS_EMPTY_QUEUE, 0); // another entry is not held back with it
    const std::vector<std::string> pair = {"RecvFrom Failed(10040)", "[10040 - WSAEMSGSIZE] Message too long(10040)"};
    // Each written entry takes two lines, the message and its WinSock text, so the limit counts
    // entries and not lines.
    std::vector<std::string> expected;
    for (int i = 0; i < HelperLog::kEntriesPerSecond; ++i)
        expected.insert(expected.end(), pair.begin(), pair.end());
    expected.push_back("Send Request On An Empty Queue(0)");
    EXPECT_EQ(directories.logEntries(), expected);

    // Only half a second has passed since the last repeat, so no summary is written yet, and true
    // tells the caller that repeats are still pending.
    now += std::chrono::milliseconds(500);
    EXPECT_TRUE(clocked.writeSummaries()) << "the repeats may not be over yet";
    EXPECT_EQ(directories.logEntries().size(), expected.size());
    // Now 500 + 1500 ms have passed since the burst, which is the "2 s" in the summary. The
    // summary is a single line, without the WinSock text, and false says nothing is pending any
    // more.
    now += std::chrono::milliseconds(1500);
    EXPECT_FALSE(clocked.writeSummaries());
    expected.push_back("RecvFrom Failed: " + std::to_string(100000 - HelperLog::kEntriesPerSecond) +
                       " more in the last 2 s(10040)");
    EXPECT_EQ(directories.logEntries(), expected);
    EXPECT_FALSE(clocked.writeSummaries()) << "each summary is written once";
    EXPECT_EQ(directories.logEntries().size(), expected.size());
}

TEST_F(HelperLogFloodTest, TheSummaryOfANoteKeepsTheSumOfTheValuesItLeavesOut)
{
    long written = 0;
    // The value differs each time, yet the notes count as repeats of one entry. All twelve add up
    // to 78000; with a limit of 5, say, the first five would take 15000 and the summary would show
    // 63000.
    for (int i = 1; i <= 12; ++i) {
        clocked.note(IDS_HUB_DROPPED, i * 1000, ": 5 at the trap port that are no trap");
        if (i <= HelperLog::kEntriesPerSecond)
            written += i * 1000;
    }
    now += std::chrono::seconds(2);
    EXPECT_FALSE(clocked.writeSummaries());
    const auto entries = directories.logEntries();
    ASSERT_EQ(entries.size(), HelperLog::kEntriesPerSecond + 1u);
    EXPECT_EQ(entries.back(), "Hub Dropped: 5 at the trap port that are no trap: " +
                                  std::to_string(12 - HelperLog::kEntriesPerSecond) + " more in the last 2 s(" +
                                  std::to_string(78000 - written) + ")");
}

// A measure such as a buffer size is no count: its repeats keep the value, not a sum of them.
TEST_F(HelperLogFloodTest, RepeatsOfAMeasureKeepItsValue)
{
    for (int i = 0; i < 10; ++i)
        clocked.note(IDS_TRAP_RECEIVE_BUFFER, 425984, {}, HelperLog::Repeats::kept);
    clocked.note(IDS_TRAP_RECEIVE_BUFFER, 8388608, {}, HelperLog::Repeats::kept); // another value is its own line
    now += std::chrono::seconds(2);
    EXPECT_FALSE(clocked.writeSummaries());
    std::vector<std::string> expected(HelperLog::kEntriesPerSecond, "Trap Socket Receive Buffer(425984)");
    expected.push_back("Trap Socket Receive Buffer(8388608)");
    expected.push_back("Trap Socket Receive Buffer: " + std::to_string(10 - HelperLog::kEntriesPerSecond) +
                       " more in the last 2 s(425984)");
    EXPECT_EQ(directories.logEntries(), expected);
}

// A detail taken from a file or the network cannot break a line or send a terminal escape.
TEST_F(HelperLogFloodTest, ControlCharactersOfANoteAreWrittenAsHex)
{
    static const char detail[] = " TrapPort=1\r\n01/01/27 00:00:00 Forged(0)\x1b[2J\0x";
    clocked.note(IDS_SETTING_UNUSABLE, 0, std::string(detail, sizeof detail - 1));
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Setting Not Usable, Default Taken TrapPort=1\\x0d\\x0a01/01/27 00:00:00 "
                                        "Forged(0)\\x1b[2J\\x00x(0)"}));
}

TEST_F(HelperLogFloodTest, AFloodThatGoesOnIsSummedOnceAMinute)
{
    for (int tenth = 0; tenth < 1300; ++tenth) { // 130 s, ten entries every tenth of a second
        for (int i = 0; i < 10; ++i)
            clocked.write(IDS_RECVFROM_FAILED, 10040);
        now += std::chrono::milliseconds(100);
        clocked.writeSummaries();
    }
    std::vector<std::string> summaries;
    std::size_t lines = 0;
    for (const std::string &entry : directories.logEntries()) {
        ++lines;
        if (entry.find(" more in the last ") != std::string::npos)
            summaries.push_back(entry);
    }
    // Summaries come after 60 and 120 seconds. The repeats of the last ten seconds are still held
    // back, since the flood never paused.
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_TRUE(summaries[0].ends_with(" more in the last 60 s(10040)")) << summaries[0];
    // The bound is 130 seconds at the full rate, two lines per entry, plus the two summaries.
    EXPECT_LE(lines, 130u * 2 * HelperLog::kEntriesPerSecond + 2);
}

TEST_F(HelperLogFloodTest, PassingTheSizeLimitKeepsThePreviousFileAsOld)
{
    clocked.setSizeLimit(2048);
    const auto old = directories.dirs().work() / "KV_WSOCK.OLD";
    for (int i = 0; i < 400; ++i) {
        // The codes rotate so that the entries are not held back as repeats: each one returns
        // after 300 ms, at most four times in a second.
        clocked.write(IDS_SENDTO_FAILED, static_cast<short>(10035 + i % 30));
        now += std::chrono::milliseconds(10);
        // Checked after every write, so the old file must be set aside before an entry would pass
        // the limit, not afterwards.
        ASSERT_LE(std::filesystem::file_size(directories.logPath()), 2048u);
    }
    ASSERT_TRUE(std::filesystem::exists(old));
    EXPECT_LE(std::filesystem::file_size(old), 2048u);
    // The tolerance of 200 bytes leaves room for one entry that no longer fitted.
    EXPECT_GT(std::filesystem::file_size(old), 2048u - 200) << "filled up to the limit first";
    // The new file begins with a whole entry.
    const auto entries = directories.logEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries.front().starts_with("SendTo Failed(")) << entries.front();
}

} // namespace
