// The User-based Security Model as the library reaches it: the operations of usm.h, which need
// libcrypto, live in a module of their own (libkv_usm.so, beside the library) that is loaded at
// the first SNMPv3 use, when a "Users" entry is first read. A program that speaks only SNMPv1
// and SNMPv2c never loads libcrypto, which would cost every start some milliseconds and more
// than a megabyte of memory.
#pragma once

#include "platform/winsnmp/usm.h"

#include <string>

namespace kv::snmp::usm {

// The module's entry points, one for each operation of usm.h that the library uses.
struct Module {
    std::optional<UserKeys> (*userKeys)(const database::UserEntry &user, std::string &reason);
    std::optional<LocalizedUser> (*localize)(const UserKeys &user, Bytes engineId, std::string &reason);
    Octets (*protect)(v3::Message message, const v3::ScopedPdu &scoped, const LocalizedUser *user,
                      std::uint64_t salt);
    Check (*unprotect)(const v3::Decoded &decoded, const std::uint8_t *data, std::size_t size,
                       const LocalizedUser *user, v3::ScopedPdu &scoped);
    ReportCause (*reportCause)(const Pdu &report);
    Octets (*fingerprint)(std::string_view text);
    std::uint64_t (*randomSaltStart)();
};

// The name under which the module exports its Module.
inline constexpr const char *kModuleSymbol = "kv_usm_module";
// The module's file, looked for in the folder of the library that loads it.
inline constexpr const char *kModuleFile = "libkv_usm.so";

// Loads the module at the first call and gives its entry points; null, with the reason in words,
// when it cannot be loaded (asked again at the next call).
const Module *loadModule(std::string &reason);
// The module once loaded, else null. Whatever holds a user's keys can rely on it.
const Module *loadedModule();

} // namespace kv::snmp::usm
