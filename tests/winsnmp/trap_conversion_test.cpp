/*
 * Checks how an SNMPv1 trap is turned into the SNMPv2 form. Each test builds a trap with one
 * binding, converts it and compares the four bindings that result: time stamp, trap identifier,
 * the trap's own binding and the enterprise.
 */
#include "common/winsnmp.h"
#include "platform/winsnmp/trap_conversion.h"

#include <gtest/gtest.h>

using namespace kv::winsnmp;
using Ids = std::vector<std::uint32_t>;

namespace {

// Everything but the two trap numbers is fixed, so a difference between results comes from those
// numbers alone.
kv::snmp::Pdu v1Trap(std::int32_t generic, std::int32_t specific)
{
    kv::snmp::Pdu pdu;
    pdu.type = SNMP_PDU_V1TRAP;
    pdu.enterprise = {1, 3, 6, 1, 4, 1, 999};
    pdu.genericTrap = generic;
    pdu.specificTrap = specific;
    pdu.timeStamp = 12345;
    kv::snmp::VarBind binding;
    binding.name = {1, 3, 6, 1, 4, 1, 999, 1};
    binding.value.syntax = SNMP_SYNTAX_OCTETS;
    binding.value.bytes = {'h', 'i'};
    pdu.bindings.push_back(binding);
    return pdu;
}

} // namespace

TEST(TrapConversion, BindingsInSnmpV2Order)
{
    // Generic number 6 builds the identifier from the enterprise, a 0 and the specific number: 999
    // becomes 999.0.3.
    const auto trap = toV2Trap(v1Trap(6, 3));
    EXPECT_EQ(trap.type, SNMP_PDU_TRAP);
    ASSERT_EQ(trap.bindings.size(), 4u);
    EXPECT_EQ(trap.bindings[0].name, kSysUpTime0);
    EXPECT_EQ(trap.bindings[0].value.syntax, SNMP_SYNTAX_TIMETICKS);
    EXPECT_EQ(trap.bindings[0].value.unsignedValue, 12345u);
    EXPECT_EQ(trap.bindings[1].name, kSnmpTrapOid0);
    EXPECT_EQ(trap.bindings[1].value.oid, (Ids{1, 3, 6, 1, 4, 1, 999, 0, 3}));
    EXPECT_EQ(trap.bindings[2].name, (Ids{1, 3, 6, 1, 4, 1, 999, 1}));
    EXPECT_EQ(trap.bindings[2].value.bytes, (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_EQ(trap.bindings[3].name, (Ids{1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0}));
    EXPECT_EQ(trap.bindings[3].value.oid, (Ids{1, 3, 6, 1, 4, 1, 999}));
}

TEST(TrapConversion, GenericTrapsBecomeStandardIdentifiersWhateverTheirNumber)
{
    // Numbers outside 0 to 5 (6 is enterprise-specific) give identifiers that name no known
    // trap; a negative one is taken as an unsigned 32-bit number.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {7, 8}, {100, 101}, {-1, 0}, {-2, 0xFFFFFFFFu},
    };
    // The last identifier is the generic number plus one in unsigned 32-bit arithmetic: -2 gives
    // 4294967295 and -1 wraps to 0. The specific number 77 must not show up.
    for (const auto &[generic, last] : cases) {
        const auto trap = toV2Trap(v1Trap(generic, 77));
        EXPECT_EQ(trap.bindings[1].value.oid, (Ids{1, 3, 6, 1, 6, 3, 1, 1, 5, last})) << generic;
        EXPECT_EQ(trap.bindings.size(), 4u);
    }
}
