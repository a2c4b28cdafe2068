// The helper's SNMP engine: its state file over two starts, the discovery Report, the Response
// to an inform under its user and level, a retransmission answered again but handed on once,
// the time-window Report under the user's keys, and a wrong digest dropped with its cause.
#include "platform/winsnmp/usm.h"
#include "platform/winsnmp/v3_engine.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace usm = kv::snmp::usm;
namespace v3 = kv::snmp::v3;
using kv::winsnmp::V3DropCause;
using kv::winsnmp::V3Engine;

class HelperEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KV_WINDIR", dirs.windir().c_str(), 1);
        dirs.writeWinFile("KV_WSNMP.INI", "[Users]\nops=opsha,SHA,sha-auth-pass\n");
        ASSERT_TRUE(engine.start(start));
        kv::database::UserEntry entry;
        entry.securityName = "opsha";
        entry.auth = usm::AuthProtocol::Sha1;
        entry.authPassphrase = "sha-auth-pass";
        std::string reason;
        const auto keys = usm::userKeys(entry, reason);
        ASSERT_TRUE(keys) << reason;
        user = *usm::localize(*keys, engine.id(), reason);
    }

    // An inform of the user, authenticated, to the engine at the boots and time given.
    std::vector<std::uint8_t> inform(std::int32_t msgId, std::int32_t boots, std::int32_t time,
                                     const usm::LocalizedUser *as = nullptr)
    {
        v3::Message message;
        message.msgId = msgId;
        message.flags = v3::kFlagReportable;
        message.security.engineId = engine.id();
        message.security.boots = boots;
        message.security.time = time;
        v3::ScopedPdu scoped;
        scoped.contextEngineId = {0x80, 0x00, 0x1F, 0x88, 0x05, 9, 9, 9};
        scoped.pdu.type = kv::snmp::pdu_type::Inform;
        scoped.pdu.requestId = 4711;
        kv::snmp::VarBind upTime{{1, 3, 6, 1, 2, 1, 1, 3, 0}, {}};
        upTime.value.syntax = kv::snmp::syntax::TimeTicks;
        upTime.value.unsignedValue = 42;
        scoped.pdu.bindings.push_back(upTime);
        return usm::protect(message, scoped, as ? as : &user, 1);
    }

    // The answer opened with the user's keys.
    v3::ScopedPdu opened(const std::vector<std::uint8_t> &answer, std::uint8_t expectedFlags)
    {
        const v3::Decoded decoded = v3::decode(answer.data(), answer.size());
        EXPECT_TRUE(decoded.message);
        if (!decoded.message)
            return {};
        EXPECT_EQ(decoded.message->flags, expectedFlags);
        EXPECT_EQ(decoded.message->security.engineId, engine.id());
        v3::ScopedPdu scoped;
        EXPECT_EQ(usm::unprotect(decoded, answer.data(), answer.size(), &user, scoped), usm::Check::Ok);
        return scoped;
    }

    kvtest::TestDirs dirs;
    V3Engine::Clock::time_point start = V3Engine::Clock::now();
    V3Engine engine;
    usm::LocalizedUser user;
};

TEST_F(HelperEngine, ItsIdentityIsKeptAndItsBootsCountUp)
{
    const auto id = engine.id();
    ASSERT_EQ(id.size(), 13u);
    EXPECT_EQ(std::vector<std::uint8_t>(id.begin(), id.begin() + 5), (std::vector<std::uint8_t>{0x80, 0x00, 0x03, 0xE7, 0x05}));
    EXPECT_EQ(engine.boots(), 1);
    V3Engine again;
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.id(), id);
    EXPECT_EQ(again.boots(), 2);
    const auto file = dirs.windir() / "KV_ENGINE.INI";
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Another machine's engine must differ: a new file, a new ID.
    std::filesystem::remove(file);
    V3Engine fresh;
    ASSERT_TRUE(fresh.start());
    EXPECT_NE(fresh.id(), id);
    EXPECT_EQ(fresh.boots(), 1);
}

TEST_F(HelperEngine, DiscoveryIsAnsweredWithTheEngineItsBootsAndTime)
{
    v3::Message probe;
    probe.msgId = 99;
    probe.flags = v3::kFlagReportable;
    v3::ScopedPdu scoped;
    scoped.pdu.type = kv::snmp::pdu_type::Get;
    scoped.pdu.requestId = 1234;
    probe.scoped = scoped;
    const auto bytes = v3::encode(probe);
    const auto outcome = engine.receive(bytes.data(), bytes.size(), start + std::chrono::seconds(7));
    EXPECT_FALSE(outcome.handOn);
    const v3::Decoded report = v3::decode(outcome.answer.data(), outcome.answer.size());
    ASSERT_TRUE(report.message && report.message->scoped);
    EXPECT_EQ(report.message->msgId, 99);
    EXPECT_EQ(report.message->flags, 0);
    EXPECT_EQ(report.message->security.engineId, engine.id());
    EXPECT_EQ(report.message->security.boots, 1);
    EXPECT_EQ(report.message->security.time, 7);
    EXPECT_EQ(report.message->scoped->pdu.type, kv::snmp::pdu_type::Report);
    EXPECT_EQ(report.message->scoped->pdu.requestId, 1234);
    EXPECT_EQ(usm::reportCause(report.message->scoped->pdu), usm::ReportCause::UnknownEngineId);
}

TEST_F(HelperEngine, AnInformIsAnsweredEveryTimeButHandedOnOnce)
{
    const auto first = inform(1, 1, 3);
    const auto outcome = engine.receive(first.data(), first.size(), start + std::chrono::seconds(3));
    EXPECT_TRUE(outcome.handOn);
    const v3::ScopedPdu response = opened(outcome.answer, v3::kFlagAuth);
    EXPECT_EQ(response.pdu.type, kv::snmp::pdu_type::Response);
    EXPECT_EQ(response.pdu.requestId, 4711);
    EXPECT_EQ(response.pdu.bindings.size(), 1u);
    // Sent again with a new msgID: answered again, not handed on.
    const auto again = inform(2, 1, 5);
    const auto repeated = engine.receive(again.data(), again.size(), start + std::chrono::seconds(5));
    EXPECT_FALSE(repeated.handOn);
    EXPECT_EQ(opened(repeated.answer, v3::kFlagAuth).pdu.type, kv::snmp::pdu_type::Response);
}

TEST_F(HelperEngine, AClockOffIsToldUnderTheUsersKeysAndAWrongDigestIsDroppedWithItsCause)
{
    struct Case {
        const char *what;
        std::int32_t boots, time;
        int engineTime;
    };
    const Case cases[] = {
        {"an earlier boot", 0, 3, 3},
        {"151 s ahead", 1, 154, 3},
        {"151 s behind", 1, 0, 151},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = inform(3, c.boots, c.time);
        const auto outcome = engine.receive(bytes.data(), bytes.size(), start + std::chrono::seconds(c.engineTime));
        EXPECT_FALSE(outcome.handOn);
        EXPECT_EQ(outcome.cause, V3DropCause::NotInTimeWindow);
        const v3::ScopedPdu report = opened(outcome.answer, v3::kFlagAuth);
        EXPECT_EQ(usm::reportCause(report.pdu), usm::ReportCause::NotInTimeWindow);
    }

    kv::database::UserEntry wrong;
    wrong.securityName = "opsha";
    wrong.auth = usm::AuthProtocol::Sha1;
    wrong.authPassphrase = "not-the-pass";
    std::string reason;
    const auto forged = *usm::localize(*usm::userKeys(wrong, reason), engine.id(), reason);
    const auto bytes = inform(4, 1, 3, &forged);
    const auto outcome = engine.receive(bytes.data(), bytes.size(), start + std::chrono::seconds(3));
    EXPECT_FALSE(outcome.handOn);
    EXPECT_TRUE(outcome.answer.empty());
    EXPECT_EQ(outcome.cause, V3DropCause::WrongDigest);
    EXPECT_EQ(std::string(outcome.userName.begin(), outcome.userName.end()), "opsha");
}

} // namespace
