// Encoding then decoding gives back what was encoded, for every PDU type and every value syntax.
#include "platform/winsnmp/ber.h"

#include <gtest/gtest.h>

namespace kv::snmp {
namespace {

// Puts messages through encode() and decode() and expects the result to equal what went in. Each
// value helper sets a syntax tag and at most one member holding the contents; responseOf() wraps
// that value in an otherwise fixed Response, and decodeOrFail() turns the bytes back into a
// Message to compare. Later tests vary the PDU type and the number of bindings instead.
Value integerValue(std::int64_t n) {
    Value v;
    v.syntax = syntax::Integer;
    v.integer = n;
    return v;
}

Value unsignedValue(std::uint32_t syntaxTag, std::uint64_t n) {
    Value v;
    v.syntax = syntaxTag;
    v.unsignedValue = n;
    return v;
}

Value bytesValue(std::uint32_t syntaxTag, std::vector<std::uint8_t> bytes) {
    Value v;
    v.syntax = syntaxTag;
    v.bytes = std::move(bytes);
    return v;
}

Value oidValue(std::vector<std::uint32_t> oid) {
    Value v;
    v.syntax = syntax::ObjectIdentifier;
    v.oid = std::move(oid);
    return v;
}

Value bare(std::uint32_t syntaxTag) {
    Value v;
    v.syntax = syntaxTag;
    return v;
}

Message responseOf(Version version, const Value &value) {
    Message m;
    m.version = version;
    m.community = {'p', 'u', 'b', 'l', 'i', 'c'};
    m.pdu.type = pdu_type::Response;
    m.pdu.requestId = 4711;
    m.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 1, 0}, value});
    return m;
}

// A decoding error is recorded without ending the test: a result that holds no message becomes a
// default Message, so the caller still has something to compare.
Message decodeOrFail(const std::vector<std::uint8_t> &bytes) {
    DecodeResult result = decode(bytes.data(), bytes.size());
    EXPECT_EQ(result.error, DecodeError::None) << decodeErrorName(result.error);
    return result.message.value_or(Message{});
}

struct ValueCase {
    const char *name;
    Value value;
    bool v2cOnly;
};

TEST(BerRoundTrip, EveryValueSyntaxInBothVersions) {
    // 300 is 0x012C, too large for one length octet, so two must follow the 0x82.
    const std::vector<std::uint8_t> longText(300, 'x');
    // BER packs the first two sub-identifiers into one number, 40 * first + second, so the first
    // may be at most 2 and the second must stay below 40 under 0 or 1. The maximal fill value is
    // therefore replaced in these two places.
    std::vector<std::uint32_t> longestOid(128, 4294967295u);
    longestOid[0] = 1;
    longestOid[1] = 3;
    // Many of the numbers sit where the encoded size changes: 127 fits one octet but 128 needs 00
    // 80, and -128 is 80 but -129 is FF 7F. 2.999 packs to 1079, two octets, and 2.4294967295 to
    // 4294967375, which no longer fits 32 bits.
    const ValueCase cases[] = {
        {"INTEGER 0", integerValue(0), false},
        {"INTEGER 127", integerValue(127), false},
        {"INTEGER 128", integerValue(128), false},
        {"INTEGER -1", integerValue(-1), false},
        {"INTEGER -128", integerValue(-128), false},
        {"INTEGER -129", integerValue(-129), false},
        {"INTEGER max", integerValue(2147483647), false},
        {"INTEGER min", integerValue(-2147483648LL), false},
        {"OCTET STRING empty", bytesValue(syntax::OctetString, {}), false},
        {"OCTET STRING binary", bytesValue(syntax::OctetString, {0x00, 0xFF, 0x80}), false},
        {"OCTET STRING long-form length", bytesValue(syntax::OctetString, longText), false},
        {"NULL", bare(syntax::Null), false},
        {"OID 0.0", oidValue({0, 0}), false},
        {"OID 1.39", oidValue({1, 39}), false},
        {"OID 2.999.3", oidValue({2, 999, 3}), false},
        {"OID 2.max", oidValue({2, 4294967295u}), false},
        {"OID of 128 maximal sub-ids", oidValue(longestOid), false},
        {"IpAddress", bytesValue(syntax::IpAddress, {192, 168, 255, 1}), false},
        {"Counter32 0", unsignedValue(syntax::Counter32, 0), false},
        {"Counter32 max", unsignedValue(syntax::Counter32, 4294967295u), false},
        {"Gauge32 top bit", unsignedValue(syntax::Gauge32, 0x80), false},
        {"TimeTicks", unsignedValue(syntax::TimeTicks, 123456789), false},
        {"Opaque", bytesValue(syntax::Opaque, {0x9F, 0x78, 0x04, 0x3F, 0x80, 0, 0}), false},
        {"NsapAddress", bytesValue(syntax::NsapAddress, {0x47, 0x00, 0x05}), false},
        {"UInteger32", unsignedValue(syntax::UInteger32, 0xFFFF0000u), false},
        {"Counter64 max", unsignedValue(syntax::Counter64, UINT64_MAX), true},
        {"Counter64 small", unsignedValue(syntax::Counter64, 5), true},
        {"noSuchObject", bare(syntax::NoSuchObject), true},
        {"noSuchInstance", bare(syntax::NoSuchInstance), true},
        {"endOfMibView", bare(syntax::EndOfMibView), true},
    };
    for (const ValueCase &c : cases) {
        for (Version version : {Version::V1, Version::V2c}) {
            SCOPED_TRACE(std::string(c.name) + (version == Version::V1 ? " v1" : " v2c"));
            const Message original = responseOf(version, c.value);
            const std::vector<std::uint8_t> bytes = encode(original);
            // SNMPv1 has neither Counter64 nor the three exception values, so encode() must refuse
            // them with an empty vector, which leaves nothing to decode.
            if (c.v2cOnly && version == Version::V1) {
                EXPECT_TRUE(bytes.empty());
                continue;
            }
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(decodeOrFail(bytes), original);
        }
    }
}

// BITS has no tag of its own on the wire, so the syntax comes back as OctetString and the whole
// messages cannot be compared.
TEST(BerRoundTrip, BitsTravelAsOctetString) {
    const Message original = responseOf(Version::V2c, bytesValue(syntax::Bits, {0xA0, 0x01}));
    const Message decoded = decodeOrFail(encode(original));
    // Has to be fatal, because a failed decode gives a default Message and the next line indexes
    // the first binding.
    ASSERT_EQ(decoded.pdu.bindings.size(), 1u);
    EXPECT_EQ(decoded.pdu.bindings[0].value, bytesValue(syntax::OctetString, {0xA0, 0x01}));
}

TEST(BerRoundTrip, EveryPduType) {
    struct PduCase {
        std::uint8_t type;
        Version version;
    };
    // The v1 trap is paired with V1 only, and V2Trap, Inform and GetBulk with V2c only, as the
    // protocol defines them.
    const PduCase cases[] = {
        {pdu_type::Get, Version::V1},      {pdu_type::GetNext, Version::V1},
        {pdu_type::Response, Version::V1}, {pdu_type::Set, Version::V1},
        {pdu_type::V1Trap, Version::V1},   {pdu_type::Get, Version::V2c},
        {pdu_type::GetNext, Version::V2c}, {pdu_type::Response, Version::V2c},
        {pdu_type::Set, Version::V2c},     {pdu_type::V2Trap, Version::V2c},
        {pdu_type::Inform, Version::V2c},  {pdu_type::GetBulk, Version::V2c},
    };
    for (const PduCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.type) << " v" << int(c.version));
        Message m;
        m.version = c.version;
        m.community = {'s', 'e', 'c', 'r', 'e', 't'};
        m.pdu.type = c.type;
        // A v1 trap carries these fields in place of the request id and error pair. Only the
        // fields that travel are set, since a value left out of the encoding could not come back
        // equal.
        if (c.type == pdu_type::V1Trap) {
            m.pdu.enterprise = {1, 3, 6, 1, 4, 1, 99999};
            m.pdu.agentAddress[0] = 10;
            m.pdu.agentAddress[3] = 7;
            m.pdu.genericTrap = 6;
            m.pdu.specificTrap = -3;
            m.pdu.timeStamp = 4294967295u;
        } else {
            m.pdu.requestId = -2147483647 - 1;
            m.pdu.errorStatus = 5;
            m.pdu.errorIndex = 2;
        }
        m.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 5, 0}, bytesValue(syntax::OctetString, {'h', 'o'})});
        m.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 3, 0}, unsignedValue(syntax::TimeTicks, 99)});
        const std::vector<std::uint8_t> bytes = encode(m);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], 0x30);
        EXPECT_EQ(decodeOrFail(bytes), m);
    }
}

TEST(BerRoundTrip, EmptyBindingListAndManyBindings) {
    Message m = responseOf(Version::V2c, bare(syntax::Null));
    m.pdu.bindings.clear();
    EXPECT_EQ(decodeOrFail(encode(m)), m);
    // A binding takes at least 17 octets here: 12 for the name, 3 for the counter and 2 for its
    // own header. 4000 of them make at least 68000, past the 65535 that two length octets can
    // express.
    for (std::uint32_t i = 0; i < 4000; ++i)
        m.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, i}, unsignedValue(syntax::Counter32, i)});
    const std::vector<std::uint8_t> bytes = encode(m);
    EXPECT_EQ(bytes[1], 0x83); // contents beyond 64 KiB take three length octets
    EXPECT_EQ(decodeOrFail(bytes), m);
}

} // namespace
} // namespace kv::snmp
