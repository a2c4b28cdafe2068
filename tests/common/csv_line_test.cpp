// CSV lines: plain fields as they are, quoting where a field holds a separator, CR LF ends.
#include "common/csv_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CsvLine, QuotesOnlyFieldsThatNeedIt)
{
    const struct {
        std::vector<std::string> fields;
        const char *line;
    } cases[] = {
        {{"Time", "sysUpTime"}, "Time,sysUpTime\r\n"},
        {{"a,b", "plain"}, "\"a,b\",plain\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"two\r\nlines", "cr\ronly", "lf\nonly"}, "\"two\r\nlines\",\"cr\ronly\",\"lf\nonly\"\r\n"},
        {{"", "", ""}, ",,\r\n"},
        {{" blanks kept "}, " blanks kept \r\n"},
        {{}, "\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvLine(c.fields), c.line);
}

} // namespace
