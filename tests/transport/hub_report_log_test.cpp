// The hub's report as the helper's log shows it, on a clock of the test's own.
#include "transport/hub_report_log.h"

#include "tests/transport/transport_test_support.h"

#include <gtest/gtest.h>

using namespace kv::wsock;
using namespace std::chrono_literals;
using transport_test::HelperDirectories;

namespace {

// Both logs read the one variable now, so moving it forward is the only way time passes here. The
// directories are declared first, so the working directory is already the test's own when the logs
// are built and stays so until they are gone.
class HubReportLogTest : public testing::Test {
protected:
    void SetUp() override { transport_test::ensureApplication(); }

    HelperDirectories directories;
    HelperLog::Clock::time_point now{std::chrono::hours(1)};
    HelperLog log{transport_test::helperModule(), [this] { return now; }};
    HubReportLog hubLog{log, [this] { return now; }};
};

TEST_F(HubReportLogTest, CutOffsIdleConnectionsAndDescriptorShortagesAreWrittenAtOnce)
{
    KvHubReport report{};
    report.cutOffs = 10;
    for (smiUINT32 i = 0; i < 8; ++i)
        report.cutOff[i] = {.process = 4000 + i, .backlog = 16777300 + i};
    report.idleClosed = 3;
    report.descriptorCloses = 2;
    report.listenPauses = 5;
    hubLog.take(report);
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back("Hub Cut Off A Program For Its Backlog: process " + std::to_string(4000 + i) + "(" +
                           std::to_string(16777300 + i) + ")");
    expected.push_back("Hub Cut Off A Program For Its Backlog: 2 more programs(0)");
    expected.push_back("Hub Closed Connections That Sent Nothing(3)");
    expected.push_back("Hub Out Of Descriptors, Closed A Connection That Sent Nothing(2)");
    expected.push_back("Hub Out Of Descriptors, Listening Paused(5)");
    EXPECT_EQ(directories.logEntries(), expected);
}

TEST_F(HubReportLogTest, DropsAreSummedAfterASecondThenAtMostOnceAMinute)
{
    KvHubReport malformed{};
    malformed.badTraps = 1;
    for (int i = 0; i < 60000; ++i) // one report per datagram, as the hub posts them at worst
        hubLog.take(malformed);
    KvHubReport replies{};
    replies.unroutedReplies = 3;
    hubLog.take(replies);
    EXPECT_FALSE(directories.logExists()) << "the burst is gathered first";
    now += 999ms;
    hubLog.writeDueSummary();
    EXPECT_FALSE(directories.logExists());
    // This brings the clock to exactly 1000 ms after the drops; at 999 ms the summary was still
    // held back.
    now += 1ms;
    hubLog.writeDueSummary();
    // The number in parentheses is the sum of both kinds, 60000 + 3.
    EXPECT_EQ(directories.logEntries(),
              (std::vector<std::string>{"Hub Dropped: 60000 at the trap port that are no trap, 3 at the request port "
                                        "that answer no program in the last 1 s(60003)"}));

    // Drops that go on are written again a minute after the last summary, not before.
    for (int second = 0; second < 59; ++second) {
        // The clock moves before each report, so the drops fall 1 to 59 seconds after the first
        // summary.
        now += 1s;
        hubLog.take(malformed);
        hubLog.writeDueSummary();
    }
    EXPECT_EQ(directories.logEntries().size(), 1u);
    now += 1s;
    hubLog.writeDueSummary();
    const auto entries = directories.logEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The first of these drops came one second after the previous summary and the entry is written
    // at sixty, so the text names a span of 59 s.
    EXPECT_EQ(entries[1], "Hub Dropped: 59 at the trap port that are no trap in the last 59 s(59)");
    now += 5min;
    hubLog.writeDueSummary();
    EXPECT_EQ(directories.logEntries().size(), 2u) << "nothing while nothing is dropped";
}

} // namespace
