// The texts of the graph's value axes and latest values: SI prefixes from 10,000 up, a rate's
// unit, durations in days, hours, minutes and seconds, marks that tell their steps apart.
#include "platform/user/graph_scale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kv::user::GraphScale;
using kv::user::GraphUnit;

namespace {

TEST(GraphScale, LatestValueTexts)
{
    const struct {
        double value;
        GraphUnit unit;
        const char *text;
    } cases[] = {
        {746, GraphUnit::None, "746"},
        {9999, GraphUnit::None, "9999"},
        {-42, GraphUnit::None, "-42"},
        {12.5, GraphUnit::PerSecond, "12.5 /s"},
        {0, GraphUnit::PerSecond, "0 /s"},
        {350000, GraphUnit::None, "350 k"},
        {1234567, GraphUnit::PerSecond, "1.23 M/s"},
        {1200000, GraphUnit::PerSecond, "1.2 M/s"},
        {999960, GraphUnit::None, "1 M"},        // rounds up into the next prefix
        {-25000, GraphUnit::None, "-25 k"},
        {4e9, GraphUnit::None, "4 G"},
        {2.56, GraphUnit::Seconds, "2.56 s"},
        {45, GraphUnit::Seconds, "45 s"},
        {59.999, GraphUnit::Seconds, "1 min"},
        {720, GraphUnit::Seconds, "12 min"},
        {3 * 86400 + 4 * 3600 + 12 * 60 + 5.4, GraphUnit::Seconds, "3 d 4 h 12 min 5 s"},
        {86400 + 7, GraphUnit::Seconds, "1 d 7 s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kv::user::graphValueText(c.value, c.unit).toStdString(), c.text) << c.value;
}

std::vector<std::string> marksOf(double low, double high, GraphUnit unit)
{
    const GraphScale scale = kv::user::graphScaleFor(low, high, unit);
    std::vector<std::string> marks;
    for (int k = 0; k <= scale.steps; ++k)
        marks.push_back(kv::user::graphMarkText(scale.mark(k), scale, unit).toStdString());
    return marks;
}

TEST(GraphScale, AxisMarksShareAPrefixAndTellTheirStepsApart)
{
    using Marks = std::vector<std::string>;
    const struct {
        const char *what;
        double low, high;
        GraphUnit unit;
        Marks marks;
    } cases[] = {
        {"small numbers as they are", 3, 9, GraphUnit::None, {"2", "4", "6", "8", "10"}},
        {"a rate carries its unit", 0, 1.6e6, GraphUnit::PerSecond, {"0 /s", "0.5 M/s", "1.0 M/s", "1.5 M/s", "2.0 M/s"}},
        {"decimals where the step needs them", 0.1, 0.5, GraphUnit::None, {"0.1", "0.2", "0.3", "0.4", "0.5"}},
        {"one value alone gets room around it", 7, 7, GraphUnit::None, {"6.0", "6.5", "7.0", "7.5", "8.0"}},
        {"sysUpTime of an agent up three days", 3 * 86400 + 4 * 3600, 3 * 86400 + 4 * 3600 + 600, GraphUnit::Seconds,
         {"3 d 4 h", "3 d 4 h 5 min", "3 d 4 h 10 min"}},
        {"seconds of an agent just started", 0.5, 20.4, GraphUnit::Seconds, {"0 s", "5 s", "10 s", "15 s", "20 s", "25 s"}},
        {"weeks of uptime in days", 0, 40 * 86400, GraphUnit::Seconds, {"0 d", "10 d", "20 d", "30 d", "40 d"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(marksOf(c.low, c.high, c.unit), c.marks) << c.what;
}

} // namespace
