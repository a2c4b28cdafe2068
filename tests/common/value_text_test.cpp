// The value text rule: TimeTicks written by the tools, other syntaxes by the library.
#include "common/value_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ValueTextTest, TimeTicksAsDaysHoursMinutesSecondsHundredths)
{
    struct Case {
        smiUINT32 ticks;
        const char *text;
    };
    // The rows sit on carries: 366101 is 360000 + 6000 + 100 + 1, one each of hour, minute, second
    // and hundredth. The parts are not padded, so one hundredth is ".1" and not ".01".
    const Case cases[] = {
        {0, "0,0:0:0.0"},
        {99, "0,0:0:0.99"},
        {100, "0,0:0:1.0"},
        {366101, "0,1:1:1.1"},
        {8639999, "0,23:59:59.99"},
        {8640000, "1,0:0:0.0"},
        {123456789, "14,6:56:7.89"},
        {4294967295u, "497,2:27:52.95"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ticks);
        // The longest text does not belong to the largest count: "496,23:59:59.99" has 15
        // characters, one more than the text of 4294967295.
        char direct[kTimeTicksTextSize];
        FormatTimeTicks(c.ticks, direct);
        EXPECT_STREQ(direct, c.text);

        smiVALUE value {};
        value.syntax = SNMP_SYNTAX_TIMETICKS;
        value.value.uNumber = c.ticks;
        char text[256];
        FormatValueText(&value, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ValueTextTest, TimeTicksCutToASmallBuffer)
{
    smiVALUE value {};
    value.syntax = SNMP_SYNTAX_TIMETICKS;
    value.value.uNumber = 123456789;
    char text[6];
    std::memset(text, '#', sizeof text);
    // The size given is one less than the array, so the sixth byte stands guard: "14,6" and its
    // terminator fill exactly five.
    FormatValueText(&value, text, 5);
    EXPECT_STREQ(text, "14,6");
    EXPECT_EQ(text[5], '#');
}

TEST(ValueTextTest, OtherSyntaxesComeFromTheLibrary)
{
    struct Case {
        smiUINT32 syntax;
        smiUINT32 number;
        const char *text;
    };
    const Case cases[] = {
        {SNMP_SYNTAX_INT, static_cast<smiUINT32>(-12), "-12"},
        {SNMP_SYNTAX_GAUGE32, 4000000000u, "4000000000"},
        {SNMP_SYNTAX_NULL, 0, "NULL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.syntax);
        smiVALUE value {};
        value.syntax = c.syntax;
        // The signed and unsigned numbers share a union, so -12 stored through uNumber is read
        // back as -12.
        value.value.uNumber = c.number;
        char text[64];
        FormatValueText(&value, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }

    // 0x43 in the low 16 bits with higher bits set is not TimeTicks
    smiVALUE value {};
    value.syntax = 0x00010043;
    value.value.uNumber = 366101;
    char text[64];
    FormatValueText(&value, text, sizeof text);
    // Only the TimeTicks form is ruled out; what the library writes for such a syntax is left
    // open.
    EXPECT_STRNE(text, "0,1:1:1.1");
}

} // namespace
