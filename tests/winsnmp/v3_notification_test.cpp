// What opening SNMPv3 notifications keeps: nothing of a message that does not authenticate,
// and at most the bound of localized keys however many engines authenticated traps come from.
#include "platform/winsnmp/usm.h"
#include "platform/winsnmp/v3_exchange.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace usm = kv::snmp::usm;
namespace v3 = kv::snmp::v3;

class OpenedNotifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KV_WINDIR", dirs.windir().c_str(), 1);
        dirs.writeWinFile("KV_WSNMP.INI", "[Users]\nops=opsha,SHA,sha-auth-pass\n");
        kv::winsnmp::forgetV3State();
        kv::database::UserEntry entry;
        entry.securityName = "opsha";
        entry.auth = usm::AuthProtocol::Sha1;
        entry.authPassphrase = "sha-auth-pass";
        std::string reason;
        keys = *usm::userKeys(entry, reason);
    }
    void TearDown() override { kv::winsnmp::forgetV3State(); }

    // A trap of the user from the engine numbered n, with its digest (or zeros for a forged one).
    std::vector<std::uint8_t> trapFrom(std::uint32_t n, bool authentic)
    {
        v3::Message message;
        message.msgId = static_cast<std::int32_t>(n + 1);
        message.security.engineId = {0x80, 0x00, 0x1F, 0x88, 0x05, static_cast<std::uint8_t>(n >> 24),
                                     static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                                     static_cast<std::uint8_t>(n)};
        v3::ScopedPdu scoped;
        scoped.pdu.type = kv::snmp::pdu_type::V2Trap;
        kv::snmp::VarBind upTime{{1, 3, 6, 1, 2, 1, 1, 3, 0}, {}};
        upTime.value.syntax = kv::snmp::syntax::TimeTicks;
        scoped.pdu.bindings.push_back(upTime);
        std::string reason;
        const auto sender = usm::localize(keys, message.security.engineId, reason);
        auto bytes = usm::protect(message, scoped, &*sender, 1);
        if (!authentic) {
            const v3::Decoded decoded = v3::decode(bytes.data(), bytes.size());
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(decoded.authOffset), 12, 0);
        }
        return bytes;
    }

    kvtest::TestDirs dirs;
    usm::UserKeys keys;
};

TEST_F(OpenedNotifications, NothingIsKeptBeforeAuthenticationAndKeysStayBounded)
{
    for (std::uint32_t n = 0; n < 2000; ++n) {
        const auto forged = trapFrom(n, false);
        const auto opened = kv::winsnmp::openV3Notification(forged.data(), forged.size());
        ASSERT_FALSE(opened.notification);
        ASSERT_EQ(opened.cause, kv::winsnmp::V3DropCause::WrongDigest);
    }
    EXPECT_EQ(kv::winsnmp::keptLocalizedKeys(), 0u) << "keys were kept for messages that did not authenticate";

    const std::uint32_t engines = kv::winsnmp::kMaxKeptEngines + 500;
    for (std::uint32_t n = 0; n < engines; ++n) {
        const auto trap = trapFrom(n, true);
        ASSERT_TRUE(kv::winsnmp::openV3Notification(trap.data(), trap.size()).notification) << n;
    }
    EXPECT_EQ(kv::winsnmp::keptLocalizedKeys(), kv::winsnmp::kMaxKeptEngines);
    // The most recent engines' keys are the ones kept, and still open their traps.
    const auto latest = trapFrom(engines - 1, true);
    EXPECT_TRUE(kv::winsnmp::openV3Notification(latest.data(), latest.size()).notification);
}

} // namespace
