/*
 * Checks reading dotted text into 32-bit identifiers, writing it back, and comparing two
 * identifier lists by value, length and an optional limit.
 */
#include "platform/winsnmp/oids.h"

#include <gtest/gtest.h>

using namespace kv::winsnmp;
using Ids = std::vector<std::uint32_t>;

TEST(OidText, ParsesDottedDecimal)
{
    EXPECT_EQ(parseOid("1.3.6.1.2.1.1.1.0"), (Ids{1, 3, 6, 1, 2, 1, 1, 1, 0}));
    EXPECT_EQ(parseOid(".1.3"), (Ids{1, 3}));
    EXPECT_EQ(parseOid("4294967295"), (Ids{4294967295u}));
    EXPECT_EQ(formatOid(Ids{1, 3, 4294967295u}.data(), 3), "1.3.4294967295");
}

TEST(OidText, RefusesMalformedText)
{
    // 4294967296 is one more than an identifier can hold. The signs, spaces and empty parts must
    // be refused too, not skipped.
    for (const char *text : {"", ".", "1..3", "1.3.", "1.a", " 1.3", "1.3 ", "-1.3", "4294967296", "1,3", "+1"})
        EXPECT_FALSE(parseOid(text)) << '"' << text << '"';
    // One identifier plus kMaxOidLength times ".1" is one too many. Dropping the first two
    // characters leaves exactly kMaxOidLength, which must still parse.
    std::string tooLong = "1";
    for (std::size_t i = 1; i <= kMaxOidLength; ++i)
        tooLong += ".1";
    EXPECT_FALSE(parseOid(tooLong));
    EXPECT_TRUE(parseOid(tooLong.substr(2)));
}

TEST(OidCompare, OrdersByValueThenLength)
{
    struct Case {
        Ids x, y;
        std::size_t limit;
        int sign;
    };
    // A limit of 0 compares the lists whole. The test reduces the result to -1, 0 or 1, so only
    // its sign counts.
    const Case cases[] = {
        {{1, 3, 6}, {1, 3, 6}, 0, 0},
        {{1, 3, 6}, {1, 3, 7}, 0, -1},
        {{1, 3, 10}, {1, 3, 9}, 0, 1},          // numeric, not textual order
        {{1, 3}, {1, 3, 0}, 0, -1},             // a prefix sorts first
        {{1, 3, 6, 1}, {1, 3, 6}, 0, 1},
        {{1, 3, 6, 1}, {1, 3, 6, 2}, 3, 0},     // limited to three
        {{1, 3}, {1, 3, 6}, 3, -1},
        {{1, 4}, {1, 3, 6}, 1, 0},
        {{4294967295u}, {0}, 0, 1},
    };
    for (const auto &c : cases) {
        const int result = compareOids(c.x.data(), c.x.size(), c.y.data(), c.y.size(), c.limit);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << formatOid(c.x.data(), c.x.size()) << " vs "
                                                        << formatOid(c.y.data(), c.y.size()) << " limit " << c.limit;
    }
}
