// ParseSetValue: how a typed text becomes the value of a set binding, syntax by syntax.
#include "set/set_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The expected value is a 32-bit pattern whatever the sign of the text, so a negative number is
// listed as its two's complement.
struct NumberCase {
    const char *text;
    smiUINT32 bits;
};

TEST(ParseSetValue, NumbersAreDecimalAndWrapModulo2To32)
{
    // In " -12abc" the blank is skipped, the sign taken and the digits read up to the a; minus 12
    // modulo 2^32 is 4294967284, or 0xFFFFFFF4. "99999999999" wraps to 1215752191, the remainder
    // after 23 times 2^32. Text without a leading number gives 0 rather than an error.
    const NumberCase cases[] = {
        {"100", 100u},
        {" -12abc", 0xFFFFFFF4u},
        {"\t\t+7", 7u},
        {"abc", 0u},
        {"", 0u},
        {"-", 0u},
        {"  ", 0u},
        {"4294967295", 0xFFFFFFFFu},
        {"-1", 0xFFFFFFFFu},
        {"4294967296", 0u},
        {"-2147483648", 0x80000000u},
        {"99999999999", static_cast<smiUINT32>(99999999999ull)},
        {"12 34", 12u},
        {"\n5", 0u}, // only blanks and tabs are skipped
        {"--5", 0u},
    };
    // Signed and unsigned syntaxes share one table: the tag is kept but does not change the
    // conversion, so "-1" is not clamped to 0 for a counter.
    for (smiUINT32 syntax : {SNMP_SYNTAX_INT, SNMP_SYNTAX_CNTR32, SNMP_SYNTAX_GAUGE32, SNMP_SYNTAX_TIMETICKS,
                             SNMP_SYNTAX_UINT32}) {
        for (const NumberCase &c : cases) {
            SCOPED_TRACE(std::to_string(syntax) + " \"" + c.text + "\"");
            SetValue value = ParseSetValue(c.text, syntax);
            EXPECT_EQ(value.syntax, syntax);
            EXPECT_EQ(value.number, c.bits);
            EXPECT_TRUE(value.octets.empty());
        }
    }
}

TEST(ParseSetValue, OctetStringsAreTheTextAndNeverEmpty)
{
    for (smiUINT32 syntax : {SNMP_SYNTAX_OCTETS, SNMP_SYNTAX_BITS, SNMP_SYNTAX_OPAQUE}) {
        SCOPED_TRACE(syntax);
        EXPECT_EQ(ParseSetValue("Lab rack 4", syntax).octets,
                  (std::vector<smiBYTE>{'L', 'a', 'b', ' ', 'r', 'a', 'c', 'k', ' ', '4'}));
        EXPECT_EQ(ParseSetValue(" 12 ", syntax).octets, (std::vector<smiBYTE>{' ', '1', '2', ' '}));
        // The braces make a vector of one element, a zero byte, not an empty vector.
        EXPECT_EQ(ParseSetValue("", syntax).octets, std::vector<smiBYTE>{0});
        // Bytes above 0x7F pass through unchanged, without any character set conversion.
        EXPECT_EQ(ParseSetValue("\xE9t\xE9", syntax).octets, (std::vector<smiBYTE>{0xE9, 't', 0xE9}));
        EXPECT_EQ(ParseSetValue("x", syntax).number, 0u);
    }
}

TEST(ParseSetValue, IdentifiersKeepTheirTextAndOtherSyntaxesOnlyTheirTag)
{
    SetValue oid = ParseSetValue("1.3.6.1.4.1.999", SNMP_SYNTAX_OID);
    EXPECT_EQ(oid.syntax, SNMP_SYNTAX_OID);
    EXPECT_EQ(oid.identifier, "1.3.6.1.4.1.999");
    EXPECT_TRUE(oid.octets.empty());
    // The identifier is not checked at this stage, so malformed text is kept too.
    EXPECT_EQ(ParseSetValue("not.an.oid", SNMP_SYNTAX_OID).identifier, "not.an.oid");

    // NULL, and tags that no type keyword gives (one above 0xFFFF among them), are the tag
    // alone, whatever the text.
    for (smiUINT32 syntax : {SNMP_SYNTAX_NULL, SNMP_SYNTAX_IPADDR, SNMP_SYNTAX_CNTR64, 0x10002u, 0x10004u}) {
        SCOPED_TRACE(syntax);
        SetValue value = ParseSetValue("42", syntax);
        EXPECT_EQ(value.syntax, syntax);
        EXPECT_EQ(value.number, 0u);
        EXPECT_TRUE(value.octets.empty());
        EXPECT_TRUE(value.identifier.empty());
    }
}

} // namespace
