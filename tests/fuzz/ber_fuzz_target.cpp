// Fuzz entry point of the BER decoder. Any input must decode or be refused without a fault;
// what decodes must encode again, decode to the same message, and encode to the same bytes;
// the cheap request-id peek must agree with the full decode.
#include "platform/winsnmp/ber.h"

#include <cstdlib>

using namespace kv::snmp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const DecodeResult first = decode(data, size);
    const std::optional<std::int32_t> peeked = peekRequestId(data, size);
    if (!first.message) {
        if (first.error == DecodeError::None)
            std::abort();
        return 0;
    }
    const Message &message = *first.message;
    if (message.pdu.type == pdu_type::V1Trap ? peeked.has_value() : peeked != message.pdu.requestId)
        std::abort();

    const std::vector<std::uint8_t> encoded = encode(message);
    if (encoded.empty())
        std::abort();
    const DecodeResult second = decode(encoded.data(), encoded.size());
    if (!second.message || *second.message != message)
        std::abort();
    if (encode(*second.message) != encoded)
        std::abort();
    return 0;
}
