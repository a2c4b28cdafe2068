// The poll frequency field turned into the poll timer's period, and the 16-bit counters.
#include "poll/poll_counter.h"
#include "poll/poll_frequency.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PollFrequency, SecondsBecomeTheTimersMilliseconds)
{
    const struct {
        const char *text;
        std::optional<WORD> period;
    } cases[] = {
        {"10", 10000},
        {"1", 1000},
        {"65", 65000},    // the longest period a 16-bit interval holds in whole seconds
        {"", 8000},       // no entry: the default
        {"0", 8000},
        {"abc", 8000},    // no leading digits
        {"5 x", 5000},    // digits up to the first non-digit
        {" \t7", 7000},   // leading blanks and tabs skipped
        {"+3", 3000},
        {"-0", 8000},
        {"007", 7000},
        {"66", std::nullopt},      // would wrap the 16-bit period (66000 ms)
        {"70", std::nullopt},
        {"1234567", std::nullopt}, // the longest entry the field gives
        {"-3", std::nullopt},      // negative: no period
        {"-", 8000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParsePollFrequency(c.text), c.period);
    }
}

TEST(PollCounter, CountsModulo65536AndShowsUnsignedDecimal)
{
    PollCounter counter;
    char text[kPollCounterTextSize];
    counter.text(text);
    EXPECT_STREQ(text, "0");
    for (int i = 0; i < 65535; ++i)
        counter.advance();
    counter.text(text);
    EXPECT_STREQ(text, "65535"); // unsigned: never "-1"
    counter.advance();
    EXPECT_EQ(counter.value(), 0);
    counter.text(text);
    EXPECT_STREQ(text, "0");
    counter.advance();
    EXPECT_EQ(counter.value(), 1);
    counter.reset();
    EXPECT_EQ(counter.value(), 0);
}

} // namespace
