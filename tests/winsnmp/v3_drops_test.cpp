// SNMPv3 drops by cause and user: summing, the bound on kinds, the frame body and its refusals,
// and the log line's detail with network text escaped.
#include "platform/winsnmp/v3_drops.h"

#include <gtest/gtest.h>

using namespace kv::winsnmp;

namespace {

V3Drop drop(V3DropCause cause, std::string user, std::uint8_t engineTail, std::uint16_t port)
{
    return V3Drop{.cause = cause,
                  .userName = {user.begin(), user.end()},
                  .count = 1,
                  .engineId = {0x80, 0x00, 0x1F, 0x88, engineTail},
                  .address = "127.0.0.1",
                  .port = port};
}

TEST(V3Drops, RepeatsAreSummedByCauseAndUserAndTheTableStaysBounded)
{
    V3DropTable table;
    for (std::uint8_t engine = 0; engine < 200; ++engine)
        table.add(drop(V3DropCause::WrongDigest, "bob", engine, static_cast<std::uint16_t>(1000 + engine)));
    table.add(drop(V3DropCause::UnknownUser, "bob", 1, 99));
    ASSERT_EQ(table.kinds().size(), 2u);
    EXPECT_EQ(table.kinds()[0].count, 200u);
    EXPECT_EQ(table.kinds()[0].engineId.back(), 199) << "the latest engine is kept";
    EXPECT_EQ(table.kinds()[0].port, 1199);

    for (int user = 0; user < 100; ++user)
        table.add(drop(V3DropCause::UnknownUser, "user" + std::to_string(user), 1, 1));
    EXPECT_EQ(table.kinds().size(), V3DropTable::kMaxKinds);
    EXPECT_EQ(table.leftOut(), 100u + 2 - V3DropTable::kMaxKinds);

    // Through a frame body and a hub report, nothing is lost.
    const auto parsed = parseV3DropsBody(v3DropsBody(table));
    ASSERT_TRUE(parsed);
    KvHubReport report{};
    parsed->fill(report);
    V3DropTable again;
    again.addFrom(report);
    ASSERT_EQ(again.kinds().size(), table.kinds().size());
    EXPECT_EQ(again.leftOut(), table.leftOut());
    for (std::size_t i = 0; i < table.kinds().size(); ++i) {
        EXPECT_EQ(again.kinds()[i].cause, table.kinds()[i].cause);
        EXPECT_EQ(again.kinds()[i].userName, table.kinds()[i].userName);
        EXPECT_EQ(again.kinds()[i].count, table.kinds()[i].count);
        EXPECT_EQ(again.kinds()[i].engineId, table.kinds()[i].engineId);
        EXPECT_EQ(again.kinds()[i].port, table.kinds()[i].port);
    }
}

TEST(V3Drops, BodiesThatDoNotParseAreRefused)
{
    V3DropTable one;
    one.add(drop(V3DropCause::DecryptionFailed, "alice", 7, 162));
    const std::vector<std::uint8_t> good = v3DropsBody(one);
    struct Case {
        const char *what;
        std::vector<std::uint8_t> body;
    };
    std::vector<std::uint8_t> badCause = good, longUser = good, cut = good;
    badCause[4] = 0;
    longUser[9] = 33;
    cut.pop_back();
    const Case cases[] = {
        {"empty", {}},
        {"cause 0", badCause},
        {"a user name over 32 bytes", longUser},
        {"cut short", cut},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(parseV3DropsBody(c.body)) << c.what;
    EXPECT_TRUE(parseV3DropsBody(good));
}

TEST(V3Drops, TheDetailEscapesNetworkText)
{
    V3Drop plain = drop(V3DropCause::LevelLower, "ops", 0x2A, 1620);
    EXPECT_EQ(v3DropDetail(plain), ": level lower than the user's, user ops, engine 0x80001f882a, from 127.0.0.1:1620");
    V3Drop hostile = drop(V3DropCause::UnknownUser, std::string("a\r\nb\x1b[2J\xc3\xa9", 10), 1, 1);
    hostile.engineId.clear();
    hostile.address = "::1";
    EXPECT_EQ(v3DropDetail(hostile), ": unknown user, user a\\x0d\\x0ab\\x1b[2J\\xc3\\xa9, engine none, from [::1]:1");
}

} // namespace
