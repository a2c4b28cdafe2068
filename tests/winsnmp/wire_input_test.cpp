// Datagrams that reach the library copy from the hub: whatever is malformed or unasked for is
// dropped and counted and never reaches a session.
#include "platform/winsnmp/delivery.h"
#include "platform/winsnmp/ber.h"

#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

#include <random>

using namespace winsnmp_test;
using kv::winsnmp::deliverResponse;
using kv::winsnmp::deliverTrap;
using kv::winsnmp::droppedDatagrams;

namespace {

// Only SNMP_PDU_TRAP gets bindings: sysUpTime.0 and then snmpTrapOID.0, the order SNMPv2
// prescribes. Other types leave here with none, and tests alter the result to make their bad
// messages.
kv::snmp::Message trapMessage(kv::snmp::Version version, std::uint8_t type)
{
    kv::snmp::Message message;
    message.version = version;
    message.community = {'p', 'u', 'b'};
    message.pdu.type = type;
    message.pdu.enterprise = {1, 3, 6, 1, 4, 1, 999};
    if (type == SNMP_PDU_TRAP) {
        kv::snmp::VarBind upTime{{1, 3, 6, 1, 2, 1, 1, 3, 0}, {}};
        upTime.value.syntax = SNMP_SYNTAX_TIMETICKS;
        kv::snmp::VarBind trapOid{{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}, {}};
        trapOid.value.syntax = SNMP_SYNTAX_OID;
        trapOid.value.oid = {1, 3, 6, 1, 6, 3, 1, 1, 5, 1};
        message.pdu.bindings = {upTime, trapOid};
    }
    return message;
}

// Gives each test its own directories and a running library. dirs_ is declared before library_ and
// so destroyed after it: the library is gone before its directories are.
class WireInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database has to be in place before the library starts in the next line.
        dirs_.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), ""));
        library_.emplace(dirs_);
        // No enterprise is given, so this session takes every notification and would show a
        // datagram that wrongly got through.
        ASSERT_EQ(SnmpRegister(library_->session(), 0, 0, 0, nullptr, SNMPAPI_ON), SNMPAPI_SUCCESS);
    }

    void expectDroppedAsTrap(const std::vector<std::uint8_t> &bytes, const char *what)
    {
        // Compared as a difference, because the count goes on from earlier datagrams. Each bad one
        // must add exactly one.
        const auto before = droppedDatagrams();
        deliverTrap(bytes.data(), bytes.size(), "127.0.0.1");
        EXPECT_EQ(droppedDatagrams(), before + 1) << what;
    }

    kvtest::TestDirs dirs_;
    std::optional<LibrarySession> library_;
};

} // namespace

// Shows that the message the next test damages is accepted when left whole, so a drop there comes
// from the damage.
TEST_F(WireInput, WellFormedTrapIsDelivered)
{
    const auto bytes = kv::snmp::encode(trapMessage(kv::snmp::Version::V2c, SNMP_PDU_TRAP));
    deliverTrap(bytes.data(), bytes.size(), "127.0.0.1");
    EXPECT_TRUE(library_->waitNotifications(1));
    EXPECT_TRUE(receive(library_->session()));
}

TEST_F(WireInput, BadTrapsAreDroppedAndCounted)
{
    const auto good = kv::snmp::encode(trapMessage(kv::snmp::Version::V2c, SNMP_PDU_TRAP));
    ASSERT_FALSE(good.empty());
    expectDroppedAsTrap({}, "empty");
    // The outer length still counts the three bytes that were cut off.
    expectDroppedAsTrap({good.begin(), good.end() - 3}, "truncated");
    auto wrongTag = good;
    // A message starts with 0x30, the tag of a SEQUENCE; 0x31 is that of a SET.
    wrongTag[0] = 0x31;
    expectDroppedAsTrap(wrongTag, "not a sequence");
    auto longLength = good;
    // 0x84 says that the length is in the next four bytes. Those are really the start of the
    // content, 02 01 01 04, and read as a length they promise over 33 million bytes.
    longLength[1] = 0x84;
    expectDroppedAsTrap(longLength, "impossible length");
    auto trailing = good;
    // The outer length ends before this byte; a datagram has to be one message and nothing more.
    trailing.push_back(0);
    expectDroppedAsTrap(trailing, "trailing bytes");

    auto noBinding = trapMessage(kv::snmp::Version::V2c, SNMP_PDU_TRAP);
    // Without bindings there is no snmpTrapOID.0 to say which notification this is.
    noBinding.pdu.bindings.clear();
    expectDroppedAsTrap(kv::snmp::encode(noBinding), "SNMPv2 trap with no binding");
    noBinding.pdu.type = SNMP_PDU_INFORM;
    expectDroppedAsTrap(kv::snmp::encode(noBinding), "inform with no binding");
    auto response = trapMessage(kv::snmp::Version::V1, SNMP_PDU_RESPONSE);
    expectDroppedAsTrap(kv::snmp::encode(response), "a response on the trap path");

    // Notifications arrive through the message loop, so it has to run for a while before a count
    // of zero means anything.
    pumpFor(200ms);
    EXPECT_EQ(library_->notifications(), 0);
}

TEST_F(WireInput, AFilterOnTheNotificationReadsOnlyTheBindingsATrapHas)
{
    // A second session takes only traps under an enterprise; the first takes every trap.
    const HSNMP_SESSION filtered = SnmpOpen(library_->window(), kNotification);
    smiOID enterprise{};
    ASSERT_NE(SnmpStrToOid("1.3.6.1.4.1.999", &enterprise), SNMPAPI_FAILURE);
    ASSERT_EQ(SnmpRegister(filtered, 0, 0, 0, &enterprise, SNMPAPI_ON), SNMPAPI_SUCCESS);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &enterprise);

    auto oneBinding = trapMessage(kv::snmp::Version::V2c, SNMP_PDU_TRAP);
    // Leaves sysUpTime.0 alone, so there is no second binding for the filter to read.
    oneBinding.pdu.bindings.resize(1);
    auto noIdentifier = trapMessage(kv::snmp::Version::V2c, SNMP_PDU_TRAP);
    // The second binding keeps its name snmpTrapOID.0 but now holds an integer where an object
    // identifier belongs.
    noIdentifier.pdu.bindings[1].value = {};
    noIdentifier.pdu.bindings[1].value.syntax = SNMP_SYNTAX_INT;
    for (const auto &message : {oneBinding, noIdentifier}) {
        const auto bytes = kv::snmp::encode(message);
        deliverTrap(bytes.data(), bytes.size(), "127.0.0.1");
    }
    ASSERT_TRUE(library_->waitNotifications(2));
    // Both odd traps still reach the session without a filter; they only fail to match the
    // enterprise of the other one.
    EXPECT_TRUE(receive(library_->session()));
    EXPECT_TRUE(receive(library_->session()));
    EXPECT_FALSE(receive(filtered)) << "neither names a notification under the enterprise";
    SnmpClose(filtered);
}

TEST_F(WireInput, UnaskedResponsesAreDropped)
{
    kv::snmp::Message reply;
    reply.community = {'p'};
    reply.pdu.type = SNMP_PDU_RESPONSE;
    // The test sends no request, so there is none for this number to answer.
    reply.pdu.requestId = 999;
    const auto bytes = kv::snmp::encode(reply);
    const auto before = droppedDatagrams();
    deliverResponse(bytes.data(), bytes.size(), "127.0.0.1", 161);
    const auto trap = kv::snmp::encode(trapMessage(kv::snmp::Version::V2c, SNMP_PDU_TRAP));
    // A well-formed trap on the response path is dropped as well, which makes the second of the
    // two counted.
    deliverResponse(trap.data(), trap.size(), "127.0.0.1", 161);
    EXPECT_EQ(droppedDatagrams(), before + 2);
    pumpFor(100ms);
    EXPECT_EQ(library_->notifications(), 0);
}

TEST_F(WireInput, RandomBytesNeverReachASession)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    const auto good = kv::snmp::encode(trapMessage(kv::snmp::Version::V1, SNMP_PDU_V1TRAP));
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = good;
        // Flip a few bytes of a good trap, or make up bytes altogether.
        if (round % 2) {
            // One to four bytes are overwritten. Two may hit the same place or a byte may get its
            // old value, so the trap can come out unchanged.
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        } else {
            // Between 0 and 63 bytes, so the empty datagram is among the cases.
            bytes.resize(random() % 64);
            for (auto &byte : bytes)
                byte = static_cast<std::uint8_t>(random());
        }
        // Both paths get the same bytes, since each has its own checks on what it accepts.
        deliverResponse(bytes.data(), bytes.size(), "127.0.0.1", 161);
        deliverTrap(bytes.data(), bytes.size(), "127.0.0.1");
    }
    // Flipped bytes may leave a trap decodable; each one delivered has something to show.
    pumpFor(100ms);
    while (const auto trap = receive(library_->session())) {
        EXPECT_EQ(trap->type, SNMP_PDU_TRAP);
        // The SNMPv1 trap was built without bindings, yet a delivered one must come out as an
        // SNMPv2 trap with at least one.
        EXPECT_GE(trap->bindings.size(), 1u);
    }
}
