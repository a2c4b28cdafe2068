// The SNMPv3 users the fuzz corpora's protected messages were made for, shared by the targets
// that open them: passphrases "<name>-auth" and "<name>-priv" (each at least 8 characters).
#pragma once

#include "database/user_entry.h"

#include <string>

namespace kvfuzz {

struct FuzzUser {
    const char *name;
    kv::database::AuthProtocol auth;
    kv::database::PrivProtocol priv;
};

inline constexpr FuzzUser kUsers[] = {
    {"plain", kv::database::AuthProtocol::None, kv::database::PrivProtocol::None},
    {"md5des", kv::database::AuthProtocol::Md5, kv::database::PrivProtocol::Des},
    {"shaonly", kv::database::AuthProtocol::Sha1, kv::database::PrivProtocol::None},
    {"sha256aes", kv::database::AuthProtocol::Sha256, kv::database::PrivProtocol::Aes128},
    {"sha512aes256", kv::database::AuthProtocol::Sha512, kv::database::PrivProtocol::Aes256},
    {"md5aes192", kv::database::AuthProtocol::Md5, kv::database::PrivProtocol::Aes192},
};

inline kv::database::UserEntry entryOf(const FuzzUser &user)
{
    kv::database::UserEntry entry;
    entry.securityName = user.name;
    entry.auth = user.auth;
    entry.authPassphrase = std::string(user.name) + "-auth";
    entry.priv = user.priv;
    entry.privPassphrase = std::string(user.name) + "-priv";
    return entry;
}

} // namespace kvfuzz
