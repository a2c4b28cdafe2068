// The status checker's nine lines: display order, and counts as unsigned decimals right-aligned
// in six characters.
#include "status/status_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row is turned into a string up to its terminating null, so the formatter has to terminate
// all the rows it fills.
std::vector<std::string> linesOf(const KvWSnmpStatus &status)
{
    char lines[kStatusLineCount][kStatusLineSize];
    FormatStatusLines(status, lines);
    return std::vector<std::string>(std::begin(lines), std::end(lines));
}

TEST(StatusLinesTest, TablesShowInDisplayOrderWithTheirUsedAndAllocatedCounts)
{
    // Each table its own numbers, so a table shown in the wrong row is seen.
    const KvWSnmpStatus status = {
        .tasks = {.used = 1, .allocated = 2},      .sessions = {.used = 3, .allocated = 4},
        .pdus = {.used = 5, .allocated = 6},       .vbls = {.used = 7, .allocated = 8},
        .entities = {.used = 9, .allocated = 10},  .contexts = {.used = 11, .allocated = 12},
        .sendRecv = {.used = 13, .allocated = 14}, .traps = {.used = 15, .allocated = 16},
    };
    // The display order is not the order of the members: pdus is the third table in the status but
    // its 5 and 6 appear in the sixth row below the heading, after the VBLs.
    EXPECT_EQ(linesOf(status), (std::vector<std::string>{
                                   "TableName   Used  Allocated",
                                   "Tasks:         1      2",
                                   "Sessions:      3      4",
                                   "Entities:      9     10",
                                   "Contexts:     11     12",
                                   "VBLs:          7      8",
                                   "PDUs:          5      6",
                                   "SendRecv:     13     14",
                                   "Traps:        15     16",
                               }));
}

TEST(StatusLinesTest, TheLargestCountFillsItsSixCharacters)
{
    // The tables not set below stay zero, and their rows must still have the full width.
    KvWSnmpStatus status{};
    status.tasks = {.used = 65535, .allocated = 65535};
    status.traps = {.used = 0, .allocated = 65535};
    const std::vector<std::string> lines = linesOf(status);
    // The first count ends at column 16 and the second at column 23, the same columns in which
    // single digits end, so five digits do not shift the row.
    EXPECT_EQ(lines[1], "Tasks:     65535  65535");
    EXPECT_EQ(lines[8], "Traps:         0  65535");
    // The loop starts at 1 because the heading in row 0 has a width of its own.
    for (int i = 1; i < kStatusLineCount; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 23u) << lines[static_cast<std::size_t>(i)];
}

} // namespace
