// An SNMPv1 Trap-PDU in the SNMPv2 form every session receives traps in (RFC 2576 section
// 3.1): sysUpTime.0 from the time-stamp, snmpTrapOID.0 (enterprise-specific, 6, gives
// enterprise.0.specific; any other generic trap g gives snmpTraps.(g+1), g taken as an unsigned
// 32-bit number, so that one above 6 or a negative one shows as an unknown generic trap), the
// trap's own bindings, and snmpTrapEnterprise.0 last; PDU type SNMPv2 trap.
#pragma once

#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <vector>

namespace kv::winsnmp {

inline const std::vector<std::uint32_t> kSysUpTime0 = {1, 3, 6, 1, 2, 1, 1, 3, 0};
inline const std::vector<std::uint32_t> kSnmpTrapOid0 = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
inline const std::vector<std::uint32_t> kSnmpTraps = {1, 3, 6, 1, 6, 3, 1, 1, 5};
inline const std::vector<std::uint32_t> kSnmpTrapEnterprise0 = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};

snmp::Pdu toV2Trap(const snmp::Pdu &v1Trap);

} // namespace kv::winsnmp
