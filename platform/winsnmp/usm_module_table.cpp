// What the SNMPv3 module exports: its entry points, found by name when the library loads it.
#include "platform/winsnmp/usm_module.h"

extern "C" __attribute__((visibility("default"))) const kv::snmp::usm::Module kv_usm_module = {
    .userKeys = &kv::snmp::usm::userKeys,
    .localize = &kv::snmp::usm::localize,
    .protect = &kv::snmp::usm::protect,
    .unprotect = &kv::snmp::usm::unprotect,
    .reportCause = &kv::snmp::usm::reportCause,
    .fingerprint = &kv::snmp::usm::fingerprint,
    .randomSaltStart = &kv::snmp::usm::randomSaltStart,
};
