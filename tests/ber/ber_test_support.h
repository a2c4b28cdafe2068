// Builders for hand-made BER in the codec's tests: each frames its contents with a correct
// length of its own, so a test can put one deliberate fault into an otherwise valid message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kv::snmp::test {

using Bytes = std::vector<std::uint8_t>;

// "30 26 02 01" -> bytes; blanks are ignored.
inline Bytes hex(std::string_view text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int nibble = c >= '0' && c <= '9'   ? c - '0'
                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
        if (nibble < 0)
            continue;
        if (high < 0) {
            high = nibble;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + nibble));
            high = -1;
        }
    }
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes tlv(std::uint8_t tag, const Bytes &contents) {
    Bytes out{tag};
    const std::size_t n = contents.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

inline Bytes seq(std::initializer_list<Bytes> parts) { return tlv(0x30, cat(parts)); }

inline Bytes integer(std::uint8_t smallValue) { return {0x02, 0x01, smallValue}; }

inline Bytes octets(std::string_view text) { return tlv(0x04, Bytes(text.begin(), text.end())); }

inline const Bytes kSysDescr0 = hex("06 08 2b 06 01 02 01 01 01 00");

inline Bytes message(std::uint8_t version, const Bytes &pdu) {
    return seq({integer(version), octets("public"), pdu});
}

inline Bytes requestPdu(std::uint8_t type, const Bytes &bindingList) {
    return tlv(type, cat({integer(1), integer(0), integer(0), bindingList}));
}

inline Bytes oneBinding(const Bytes &name, const Bytes &value) { return seq({seq({name, value})}); }

// A response carrying one binding of sysDescr.0 with the given encoded value.
inline Bytes responseWithValue(std::uint8_t version, const Bytes &value) {
    return message(version, requestPdu(0xA2, oneBinding(kSysDescr0, value)));
}

} // namespace kv::snmp::test
