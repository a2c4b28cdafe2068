// An SNMPv1 Trap-PDU in the SNMPv2 form every session receives traps in (RFC 2576 section
// 3.1): sysUpTime.0 from the time-stamp, snmpTrapOID.0 (generic trap g below 6 gives
// snmpTraps.(g+1), enterprise-specific gives enterprise.0.specific), the trap's own bindings,
// and snmpTrapEnterprise.0 last; PDU type SNMPv2 trap.
#pragma once

#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kv::winsnmp {

inline const std::vector<std::uint32_t> kSysUpTime0 = {1, 3, 6, 1, 2, 1, 1, 3, 0};
inline const std::vector<std::uint32_t> kSnmpTrapOid0 = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
inline const std::vector<std::uint32_t> kSnmpTraps = {1, 3, 6, 1, 6, 3, 1, 1, 5};
inline const std::vector<std::uint32_t> kSnmpTrapEnterprise0 = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};

// nullopt for a generic-trap number outside 0 to 6.
std::optional<snmp::Pdu> toV2Trap(const snmp::Pdu &v1Trap);

// True when the PDU starts as an SNMPv2 trap must: sysUpTime.0 (TimeTicks), then
// snmpTrapOID.0 (an object identifier).
bool isWellFormedV2Trap(const snmp::Pdu &pdu);

} // namespace kv::winsnmp
