// Fuzz entry point of the SNMPv3 message decoder, without keys and with them. Any input must
// decode or be refused without a fault; what decodes encodes again to the same message and
// bytes, the encoder places the authentication parameters where the decoder finds them, and the
// msgID peek agrees. Then it is opened as a receiver would: without keys, and
// with the keys of the fixed user its user name names (one user of each protocol), localized to
// the engine ID it carries, as it came and with its digest computed again (so that mutated
// ciphertext and scoped PDUs also reach the decryption and the scoped PDU decoder); whatever
// the digest and the cipher make of it, a scoped PDU that opens encodes again.
#include "platform/winsnmp/usm.h"
#include "tests/fuzz/digest_again.h"
#include "tests/fuzz/fuzz_users.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace kv::snmp;

namespace {

using kvfuzz::FuzzUser;
using kvfuzz::kUsers;

const std::vector<usm::UserKeys> &userKeys()
{
    static const std::vector<usm::UserKeys> keys = [] {
        std::vector<usm::UserKeys> made;
        for (const FuzzUser &user : kUsers) {
            std::string reason;
            auto keys = usm::userKeys(kvfuzz::entryOf(user), reason);
            if (!keys)
                std::abort();
            made.push_back(std::move(*keys));
        }
        return made;
    }();
    return keys;
}

void open(const v3::Decoded &decoded, const std::uint8_t *data, std::size_t size, const usm::LocalizedUser *user)
{
    v3::ScopedPdu scoped;
    if (usm::unprotect(decoded, data, size, user, scoped) != usm::Check::Ok)
        return;
    if (v3::encodeScopedPdu(scoped).empty())
        std::abort();
    (void)usm::reportCause(scoped.pdu);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const v3::Decoded first = v3::decode(data, size);
    const std::optional<std::int32_t> peeked = v3::peekMsgId(data, size);
    if (!first.message) {
        if (first.error == DecodeError::None)
            std::abort();
        return 0;
    }
    const v3::Message &message = *first.message;
    if (peeked != message.msgId || !v3::isVersion3(data, size))
        std::abort();
    std::size_t authOffset = 0;
    const std::vector<std::uint8_t> encoded = v3::encode(message, &authOffset);
    if (encoded.empty())
        std::abort();
    const v3::Decoded second = v3::decode(encoded.data(), encoded.size());
    if (!second.message || *second.message != message || v3::encode(*second.message) != encoded ||
        second.authOffset != authOffset)
        std::abort();

    open(first, data, size, nullptr);
    const std::string userName(message.security.userName.begin(), message.security.userName.end());
    for (const usm::UserKeys &keys : userKeys()) {
        if (std::string(keys.userName.begin(), keys.userName.end()) != userName)
            continue;
        std::string reason;
        const auto localized = usm::localize(keys, message.security.engineId, reason);
        if (!localized)
            std::abort();
        open(first, data, size, &*localized);
        const std::vector<std::uint8_t> again = kvfuzz::digestedAgain(data, size, keys);
        const v3::Decoded redigested = v3::decode(again.data(), again.size());
        if (!redigested.message)
            std::abort();
        open(redigested, again.data(), again.size(), &*localized);
    }
    return 0;
}
