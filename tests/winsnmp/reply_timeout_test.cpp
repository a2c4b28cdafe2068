// The reply time-out the request tools wait for: the destination's policy time-out from its
// entry, in milliseconds, and 8000 ms when the library gives none for the entity.
#include "common/request_handles.h"
#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

using namespace winsnmp_test;

TEST(ReplyTimeout, PolicyOfTheEntryElseEightSeconds)
{
    kvtest::TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), "[Entities]\nlab=127.0.0.1,1161,350\n"
                                                                          "patient=127.0.0.1,1161,6554\n"
                                                                          "plain=127.0.0.1\n"));
    LibrarySession library(dirs);
    SnmpSetTranslateMode(SNMPAPI_TRANSLATED);
    const struct {
        const char *entity;
        std::uint64_t timeoutMs;
    } cases[] = {{"lab", 3500}, {"patient", 65540}, {"plain", 5000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entity);
        const HSNMP_ENTITY entity = SnmpStrToEntity(library.session(), c.entity);
        ASSERT_NE(entity, 0);
        EXPECT_EQ(ReplyTimeoutMs(entity), c.timeoutMs);
        SnmpFreeEntity(entity);
    }
    // SnmpGetTimeout fails for an entity that is no longer (or never was) one.
    const HSNMP_ENTITY gone = SnmpStrToEntity(library.session(), "lab");
    SnmpFreeEntity(gone);
    EXPECT_EQ(ReplyTimeoutMs(gone), kTimeoutWithoutPolicyMs);
    EXPECT_EQ(ReplyTimeoutMs(0), 8000u);
}
