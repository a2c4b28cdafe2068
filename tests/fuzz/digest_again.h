// What lets a fuzzer's mutations get past authentication: the message with its digest computed
// again under the user's key, localized to the engine ID the message carries, when it is an
// authenticated message with authentication parameters of the digest's length. Anything else
// comes back as it is.
#pragma once

#include "platform/winsnmp/usm.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace kvfuzz {

inline std::vector<std::uint8_t> digestedAgain(const std::uint8_t *data, std::size_t size,
                                               const kv::snmp::usm::UserKeys &keys)
{
    namespace usm = kv::snmp::usm;
    namespace v3 = kv::snmp::v3;
    std::vector<std::uint8_t> bytes(data, data + size);
    const v3::Decoded decoded = v3::decode(data, size);
    if (!decoded.message || !(decoded.message->flags & v3::kFlagAuth) || keys.auth == usm::AuthProtocol::None)
        return bytes;
    const auto &security = decoded.message->security;
    std::string reason;
    const auto localized = usm::localize(keys, security.engineId, reason);
    const std::size_t macSize = localized ? localized->authenticator.macLength() : 0;
    if (!localized || security.authParameters.size() != macSize || decoded.authOffset + macSize > size)
        return bytes;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(decoded.authOffset), macSize, 0);
    std::array<std::uint8_t, usm::kMaxMacLength> mac{};
    if (!localized->authenticator.digest({bytes}, std::span(mac).first(macSize)))
        std::abort();
    std::copy_n(mac.begin(), macSize, bytes.begin() + static_cast<std::ptrdiff_t>(decoded.authOffset));
    return bytes;
}

} // namespace kvfuzz
