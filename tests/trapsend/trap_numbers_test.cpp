// The trap sender's numeric fields: how the Generic, Specific and TimeStamp texts become the
// numbers of a trap, and the rule that a generic trap below 6 carries no specific number.
#include "trapsend/trap_numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(TrapNumbers, GenericAndSpecificFieldsReadAsUnsignedDecimal)
{
    const struct {
        const char *text;
        smiUINT32 number;
    } cases[] = {
        {"6", 6},
        {"  \t42", 42},
        {"3x", 3},        // digits up to the first other character
        {"", 0},
        {"abc", 0},       // no digits
        {"-5", 0},        // no sign: not a number
        {"+5", 0},
        {"007", 7},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},        // past 32 bits: as high as it goes, never wrapped
        {"99999999999999999999", 4294967295u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadTrapNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(TrapNumbers, TimeStampFieldReadsSignedDecimalModulo32Bits)
{
    const struct {
        const char *text;
        smiUINT32 number;
    } cases[] = {
        {"12345", 12345},
        {"abc", 0},
        {"", 0},
        {" \t 77 hundredths", 77},
        {"+9", 9},
        {"-1", 4294967295u},
        {"- 1", 0}, // the digits must follow the sign
        {"4294967296", 0},
        {"4294967297", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadTimeStamp(c.text), c.number) << '"' << c.text << '"';
}

TEST(TrapNumbers, OnlyAnEnterpriseSpecificTrapKeepsItsSpecificNumber)
{
    for (smiUINT32 generic = 0; generic < 6; ++generic)
        EXPECT_EQ(SpecificForGeneric(generic, 7), 0u) << generic;
    EXPECT_EQ(SpecificForGeneric(6, 7), 7u);
    EXPECT_EQ(SpecificForGeneric(6, 0), 0u);
}

} // namespace
