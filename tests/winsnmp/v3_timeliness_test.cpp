// The request side's timeliness against a scripted USM peer: the peer answers the library's own
// datagrams with the boots and time the case gives, under the user's keys. A response of an
// earlier boot, more than 150 s behind, or at the last boot count there is, is not taken (the
// request is sent once more, then fails as a clock Report does); an authenticated clock Report
// never takes the boots back.
#include "platform/winsnmp/usm.h"
#include "platform/winsnmp/usm_module.h"
#include "platform/winsnmp/v3_exchange.h"

#include <gtest/gtest.h>

namespace {

namespace usm = kv::snmp::usm;
namespace v3 = kv::snmp::v3;
using kv::winsnmp::V3ReplyOutcome;
using kv::winsnmp::V3Request;

const std::vector<std::uint8_t> kEngine = {0x80, 0x00, 0x1F, 0x88, 0x05, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::int32_t kBoots = 5;
constexpr std::int32_t kTime = 1000;
const std::vector<std::uint32_t> kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};

class ScriptedUsmPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::winsnmp::forgetV3State();
        std::string reason;
        ASSERT_TRUE(usm::loadModule(reason)) << reason;
        kv::database::UserEntry entry;
        entry.securityName = "operator";
        entry.auth = usm::AuthProtocol::Sha256;
        entry.authPassphrase = "auth-passphrase";
        entry.priv = usm::PrivProtocol::Aes128;
        entry.privPassphrase = "priv-passphrase";
        auto keys = usm::userKeys(entry, reason);
        ASSERT_TRUE(keys) << reason;
        user = std::make_shared<const usm::UserKeys>(*keys);
        auto localized = usm::localize(*keys, kEngine, reason);
        ASSERT_TRUE(localized) << reason;
        peerKeys = std::make_shared<usm::LocalizedUser>(*localized);

        // Discovery: the peer's Report names its engine, boots and time.
        V3Request first = request();
        ASSERT_FALSE(kv::winsnmp::v3Datagram(first, 100).empty());
        ASSERT_TRUE(first.discovering);
        v3::Message report;
        report.msgId = 100;
        report.security.engineId = kEngine;
        report.security.boots = kBoots;
        report.security.time = kTime;
        v3::ScopedPdu scoped;
        scoped.contextEngineId = kEngine;
        scoped.pdu.type = kv::snmp::pdu_type::Report;
        scoped.pdu.bindings.push_back(counter(4));
        report.scoped = scoped;
        const auto bytes = v3::encode(report);
        ASSERT_EQ(kv::winsnmp::openV3Reply(first, 100, bytes.data(), bytes.size()).kind, V3ReplyOutcome::Resend);
    }

    V3Request request()
    {
        V3Request made;
        made.user = user;
        made.pdu.type = kv::snmp::pdu_type::Get;
        made.pdu.bindings.push_back({kSysDescr, {}});
        made.agent = "127.0.0.1:16161";
        return made;
    }

    static kv::snmp::VarBind counter(std::uint32_t arm)
    {
        kv::snmp::VarBind binding{{1, 3, 6, 1, 6, 3, 15, 1, 1, arm, 0}, {}};
        binding.value.syntax = kv::snmp::syntax::Counter32;
        binding.value.unsignedValue = 1;
        return binding;
    }

    // The peer's answer to the datagram: a Response (or a clock Report), at the boots and time
    // given, authenticated and encrypted as the request was.
    std::vector<std::uint8_t> answer(const std::vector<std::uint8_t> &datagram, std::int32_t boots, std::int32_t time,
                                     bool clockReport = false)
    {
        const v3::Decoded decoded = v3::decode(datagram.data(), datagram.size());
        v3::ScopedPdu asked;
        EXPECT_EQ(usm::unprotect(decoded, datagram.data(), datagram.size(), peerKeys.get(), asked), usm::Check::Ok);
        v3::Message message;
        message.msgId = decoded.message->msgId;
        message.security.engineId = kEngine;
        message.security.boots = boots;
        message.security.time = time;
        v3::ScopedPdu scoped = asked;
        scoped.pdu.type = clockReport ? kv::snmp::pdu_type::Report : kv::snmp::pdu_type::Response;
        if (clockReport) {
            scoped.pdu.bindings = {counter(2)};
            usm::LocalizedUser authOnly = *peerKeys;
            authOnly.priv = usm::PrivProtocol::None;
            return usm::protect(message, scoped, &authOnly, ++salt);
        }
        scoped.pdu.bindings[0].value.syntax = kv::snmp::syntax::OctetString;
        scoped.pdu.bindings[0].value.bytes = {'o', 'k'};
        return usm::protect(message, scoped, peerKeys.get(), ++salt);
    }

    V3ReplyOutcome::Kind exchange(V3Request &sent, std::int32_t wireId, std::int32_t boots, std::int32_t time,
                                  bool clockReport = false, smiUINT32 *error = nullptr)
    {
        const auto datagram = kv::winsnmp::v3Datagram(sent, wireId);
        EXPECT_FALSE(sent.discovering);
        const auto bytes = answer(datagram, boots, time, clockReport);
        const auto outcome = kv::winsnmp::openV3Reply(sent, wireId, bytes.data(), bytes.size());
        if (error)
            *error = outcome.error;
        return outcome.kind;
    }

    std::shared_ptr<const usm::UserKeys> user;
    std::shared_ptr<usm::LocalizedUser> peerKeys;
    std::uint64_t salt = 77;
    std::int32_t nextId = 200;
};

TEST_F(ScriptedUsmPeer, StaleResponsesAreRefusedAndFailAsNotInTimeWindow)
{
    struct Case {
        const char *what;
        std::int32_t boots, time;
    };
    const Case stale[] = {
        {"an earlier boot", kBoots - 1, kTime},
        {"151 s behind", kBoots, kTime - 151},
        {"the last boot count", 2147483647, kTime},
    };
    for (const Case &c : stale) {
        SCOPED_TRACE(c.what);
        V3Request sent = request();
        const std::int32_t id = nextId++;
        EXPECT_EQ(exchange(sent, id, c.boots, c.time), V3ReplyOutcome::Resend) << "sent once more";
        smiUINT32 error = 0;
        EXPECT_EQ(exchange(sent, id, c.boots, c.time, false, &error), V3ReplyOutcome::Failed);
        EXPECT_EQ(error, SNMPAPI_REPORT_NOT_IN_TIME_WINDOW);
    }
    // Within the window, and a later boot, are taken.
    for (const Case &c : {Case{"140 s behind", kBoots, kTime - 140}, Case{"a later boot", kBoots + 1, 3}}) {
        SCOPED_TRACE(c.what);
        V3Request sent = request();
        EXPECT_EQ(exchange(sent, nextId++, c.boots, c.time), V3ReplyOutcome::Delivered);
    }
    // The later boot is now the engine's: the one before is stale.
    V3Request sent = request();
    EXPECT_EQ(exchange(sent, nextId++, kBoots, kTime), V3ReplyOutcome::Resend);
}

TEST_F(ScriptedUsmPeer, AnAuthenticatedClockReportNeverLowersTheBoots)
{
    V3Request lower = request();
    smiUINT32 error = 0;
    EXPECT_EQ(exchange(lower, nextId++, kBoots - 1, 5, true, &error), V3ReplyOutcome::Failed);
    EXPECT_EQ(error, SNMPAPI_REPORT_NOT_IN_TIME_WINDOW);
    // The boots as known stand: a response of them is still taken.
    V3Request after = request();
    EXPECT_EQ(exchange(after, nextId++, kBoots, kTime), V3ReplyOutcome::Delivered);
    // A clock Report of a later boot resynchronises once, and the request goes again.
    V3Request later = request();
    EXPECT_EQ(exchange(later, nextId++, kBoots + 2, 10, true), V3ReplyOutcome::Resend);
}

} // namespace
