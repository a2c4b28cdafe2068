/*
 * Builds the converted trap binding by binding, in the order receivers expect: the two bindings an
 * SNMPv2 trap must begin with, the original ones, then the enterprise. The input is left
 * unchanged.
 */
#include "platform/winsnmp/trap_conversion.h"

#include "common/winsnmp.h"

namespace kv::winsnmp {

snmp::Pdu toV2Trap(const snmp::Pdu &v1Trap)
{
    constexpr std::int32_t kEnterpriseSpecific = 6;
    snmp::Pdu trap;
    trap.type = SNMP_PDU_TRAP;

    snmp::VarBind upTime{kSysUpTime0, {}};
    upTime.value.syntax = SNMP_SYNTAX_TIMETICKS;
    upTime.value.unsignedValue = v1Trap.timeStamp;
    trap.bindings.push_back(std::move(upTime));

    snmp::VarBind trapOid{kSnmpTrapOid0, {}};
    trapOid.value.syntax = SNMP_SYNTAX_OID;
    if (v1Trap.genericTrap != kEnterpriseSpecific) {
        trapOid.value.oid = kSnmpTraps;
        // linkDown, generic trap 2, gives 1.3.6.1.6.3.1.1.5.3. Casting before the addition keeps
        // the sum unsigned: -1 wraps to 0, where signed arithmetic would overflow at 2^31 - 1.
        trapOid.value.oid.push_back(static_cast<std::uint32_t>(v1Trap.genericTrap) + 1u);
    } else {
        trapOid.value.oid = v1Trap.enterprise;
        trapOid.value.oid.push_back(0);
        trapOid.value.oid.push_back(static_cast<std::uint32_t>(v1Trap.specificTrap));
    }
    trap.bindings.push_back(std::move(trapOid));

    trap.bindings.insert(trap.bindings.end(), v1Trap.bindings.begin(), v1Trap.bindings.end());

    snmp::VarBind enterprise{kSnmpTrapEnterprise0, {}};
    enterprise.value.syntax = SNMP_SYNTAX_OID;
    enterprise.value.oid = v1Trap.enterprise;
    trap.bindings.push_back(std::move(enterprise));
    return trap;
}

} // namespace kv::winsnmp
