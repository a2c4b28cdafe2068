// Malformed input is refused with its reason, never read past its end; loose but unambiguous
// encodings from agents are read.
#include "platform/winsnmp/ber.h"

#include "tests/ber/ber_test_support.h"

#include <gtest/gtest.h>

namespace kv::snmp {
namespace {

using namespace test;

const Bytes kNull = hex("05 00");
// Its outer header is the two bytes 30 26, for 38 bytes of contents. Cases below put another
// header in front of everything from the third byte on.
const Bytes kValidGet = message(0, requestPdu(0xA0, oneBinding(kSysDescr0, kNull)));

// The agent address comes in already encoded, so a case can give it a wrong tag or length while
// the other fields stay valid.
Bytes v1TrapPdu(const Bytes &agentAddress) {
    return tlv(0xA4, cat({hex("06 03 2b 06 01"), agentAddress, integer(6), integer(1), hex("43 01 05"),
                          seq({})}));
}

// Version 0 is the one in which this PDU type is read; the v2c case wraps v1TrapPdu itself.
Bytes v1TrapWithAgentAddress(const Bytes &agentAddress) { return message(0, v1TrapPdu(agentAddress)); }

// The byte 2b stands for two sub-identifiers, 1 and 3, and each 01 for one more, so n
// sub-identifiers take n - 1 bytes: 128 of them fill 127. The argument must be at least 2 for the
// count to hold.
Bytes oidOfLength(std::size_t subIdentifiers) {
    Bytes contents{0x2b};
    contents.resize(subIdentifiers - 1, 0x01);
    return tlv(0x06, contents);
}

// Decodes a copy of exactly the given bytes on the heap, so that reading past them would be
// caught by a memory checker.
DecodeError decodeError(const Bytes &bytes) {
    // The block has exactly the input's size, while a vector may own spare capacity that would
    // hide a read past the end. For an empty input the pointer is still valid to pass on.
    auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return decode(copy.get(), bytes.size()).error;
}

struct MalformedCase {
    const char *name;
    Bytes bytes;
    DecodeError expected;
};

// Each case checks the reason as well as the refusal, so an input must not contain an earlier
// fault that would be reported first.
TEST(BerMalformed, EachIsRefusedWithItsReason) {
    Bytes overLongLength = kValidGet;
    // Announces 39 bytes where 38 follow.
    overLongLength[1] = 0x27;
    // Length 80 leaves the end to a closing 00 00. BER allows that form, but this decoder refuses
    // it even when properly closed.
    Bytes indefinite = cat({hex("30 80"), Bytes(kValidGet.begin() + 2, kValidGet.end()), hex("00 00")});
    // The length still says 38, so the number of length octets is the sole reason for the refusal.
    Bytes fiveLengthOctets = cat({hex("30 85 00 00 00 00 26"), Bytes(kValidGet.begin() + 2, kValidGet.end())});
    // Four length octets are accepted as a form, so this is read as 2^32 - 1 and fails for lack of
    // bytes: Truncated, not BadLength.
    Bytes hugeLength = cat({hex("30 84 ff ff ff ff"), Bytes(kValidGet.begin() + 2, kValidGet.end())});
    // FF would announce 127 further length octets, a value the standard reserves.
    Bytes reservedLength = cat({hex("30 ff"), Bytes(kValidGet.begin() + 2, kValidGet.end())});

    // The name claims 9 bytes where sysDescr.0 has 8, so it swallows the 05 of the NULL. One byte
    // is left in the binding, too few for the value's tag and length.
    const Bytes innerRunsPastBinding = seq({integer(0), octets("public"),
        tlv(0xA0, cat({integer(1), integer(0), integer(0),
                       seq({tlv(0x30, hex("06 09 2b 06 01 02 01 01 01 00 05 00"))})}))});

    // The numeric cases sit just past a limit. In 90 80 80 80 00 the leading 0x10 is shifted by
    // four groups of 7 bits, 16 * 2^28 = 2^32, one more than a sub-identifier holds. The
    // first-identifier case encodes 2^32 + 80, which is 2.2^32 once 2 * 40 is taken off. The
    // contents 00 ff ff ff ff are too long for an INTEGER, though a Counter32 may have them, as
    // the lenient cases show.
    const MalformedCase cases[] = {
        {"empty input", {}, DecodeError::Truncated},
        {"outer tag not SEQUENCE", cat({hex("31"), Bytes(kValidGet.begin() + 1, kValidGet.end())}), DecodeError::BadTag},
        {"outer length past the end", overLongLength, DecodeError::Truncated},
        {"indefinite length", indefinite, DecodeError::BadLength},
        {"five length octets", fiveLengthOctets, DecodeError::BadLength},
        {"reserved length octet", reservedLength, DecodeError::BadLength},
        {"4 GiB length", hugeLength, DecodeError::Truncated},
        {"trailing byte", cat({kValidGet, hex("00")}), DecodeError::TrailingData},
        {"bytes after the PDU", seq({integer(0), octets("public"),
            requestPdu(0xA0, oneBinding(kSysDescr0, kNull)), kNull}), DecodeError::TrailingData},
        {"bytes after the binding list", message(0, tlv(0xA0, cat({integer(1), integer(0), integer(0),
            oneBinding(kSysDescr0, kNull), kNull}))), DecodeError::TrailingData},
        {"third field in a binding", message(0, requestPdu(0xA0, seq({seq({kSysDescr0, kNull, kNull})}))),
         DecodeError::TrailingData},
        {"element runs past its container", innerRunsPastBinding, DecodeError::Truncated},
        {"version 3", message(3, requestPdu(0xA0, oneBinding(kSysDescr0, kNull))), DecodeError::UnknownVersion},
        {"version -1", message(0xFF, requestPdu(0xA0, oneBinding(kSysDescr0, kNull))), DecodeError::UnknownVersion},
        {"version as OCTET STRING", seq({hex("04 01 00"), octets("public"),
            requestPdu(0xA0, oneBinding(kSysDescr0, kNull))}), DecodeError::BadTag},
        {"community as INTEGER", seq({integer(0), integer(7),
            requestPdu(0xA0, oneBinding(kSysDescr0, kNull))}), DecodeError::BadTag},
        {"missing PDU", seq({integer(0), octets("public")}), DecodeError::Truncated},
        {"get-bulk in v1", message(0, requestPdu(0xA5, oneBinding(kSysDescr0, kNull))), DecodeError::UnknownPduType},
        {"report PDU", message(1, requestPdu(0xA8, oneBinding(kSysDescr0, kNull))), DecodeError::UnknownPduType},
        {"SNMPv2 trap in v1", message(0, requestPdu(0xA7, oneBinding(kSysDescr0, kNull))), DecodeError::UnknownPduType},
        {"inform in v1", message(0, requestPdu(0xA6, oneBinding(kSysDescr0, kNull))), DecodeError::UnknownPduType},
        {"SNMPv1 trap in v2c", message(1, v1TrapPdu(hex("40 04 7f 00 00 01"))),
         DecodeError::UnknownPduType},
        {"PDU tag of a SEQUENCE", message(0, requestPdu(0x30, oneBinding(kSysDescr0, kNull))), DecodeError::BadTag},
        {"request id of 5 bytes", message(0, tlv(0xA0, cat({hex("02 05 00 00 00 00 01"), integer(0), integer(0),
            oneBinding(kSysDescr0, kNull)}))), DecodeError::BadValue},
        {"request id empty", message(0, tlv(0xA0, cat({hex("02 00"), integer(0), integer(0),
            oneBinding(kSysDescr0, kNull)}))), DecodeError::BadValue},
        {"error status missing", message(0, tlv(0xA0, cat({integer(1), oneBinding(kSysDescr0, kNull)}))),
         DecodeError::BadTag},
        {"binding list not a SEQUENCE", message(0, tlv(0xA0, cat({integer(1), integer(0), integer(0),
            tlv(0x31, seq({kSysDescr0, kNull}))}))), DecodeError::BadTag},
        {"binding not a SEQUENCE", message(0, requestPdu(0xA0, seq({kSysDescr0, kNull}))), DecodeError::BadTag},
        {"binding name not an OID", message(0, requestPdu(0xA0, oneBinding(octets("x"), kNull))), DecodeError::BadTag},
        {"binding without value", message(0, requestPdu(0xA0, seq({seq({kSysDescr0})}))), DecodeError::Truncated},
        {"OID sub-id 2^32", responseWithValue(0, hex("06 06 2b 90 80 80 80 00")), DecodeError::BadValue},
        {"OID sub-id of 2^35", responseWithValue(0, hex("06 07 2b 81 80 80 80 80 00")), DecodeError::BadValue},
        {"OID first of 2.2^32", responseWithValue(0, hex("06 05 90 80 80 80 50")), DecodeError::BadValue},
        {"OID non-minimal sub-id", responseWithValue(0, hex("06 04 2b 06 80 01")), DecodeError::BadValue},
        {"OID non-minimal first", responseWithValue(0, hex("06 02 80 2b")), DecodeError::BadValue},
        {"OID unterminated sub-id", responseWithValue(0, hex("06 03 2b 06 81")), DecodeError::BadValue},
        {"OID empty", responseWithValue(0, hex("06 00")), DecodeError::BadValue},
        {"OID of 129 sub-ids", responseWithValue(0, oidOfLength(129)), DecodeError::BadValue},
        {"binding name of 129 sub-ids", message(0, requestPdu(0xA0, oneBinding(oidOfLength(129), kNull))),
         DecodeError::BadValue},
        {"IpAddress of 5 bytes", responseWithValue(0, hex("40 05 0a 00 00 01 02")), DecodeError::BadValue},
        {"IpAddress of 3 bytes", responseWithValue(0, hex("40 03 0a 00 00")), DecodeError::BadValue},
        {"agent address of 5 bytes", v1TrapWithAgentAddress(hex("40 05 7f 00 00 01 00")), DecodeError::BadValue},
        {"agent address as OCTET STRING", v1TrapWithAgentAddress(hex("04 04 7f 00 00 01")), DecodeError::BadTag},
        {"INTEGER of 5 bytes", responseWithValue(0, hex("02 05 00 ff ff ff ff")), DecodeError::BadValue},
        {"INTEGER of 9 bytes", responseWithValue(0, hex("02 09 01 02 03 04 05 06 07 08 09")), DecodeError::BadValue},
        {"INTEGER empty", responseWithValue(0, hex("02 00")), DecodeError::BadValue},
        {"Counter32 of 2^32", responseWithValue(0, hex("41 05 01 00 00 00 00")), DecodeError::BadValue},
        {"Gauge32 of 6 bytes", responseWithValue(0, hex("42 06 00 00 00 00 00 01")), DecodeError::BadValue},
        {"TimeTicks empty", responseWithValue(0, hex("43 00")), DecodeError::BadValue},
        {"Counter64 of 2^64", responseWithValue(1, hex("46 09 01 00 00 00 00 00 00 00 00")), DecodeError::BadValue},
        {"Counter64 in v1", responseWithValue(0, hex("46 01 05")), DecodeError::BadTag},
        {"noSuchObject in v1", responseWithValue(0, hex("80 00")), DecodeError::BadTag},
        {"endOfMibView with contents", responseWithValue(1, hex("82 01 00")), DecodeError::BadValue},
        {"NULL with contents", responseWithValue(0, hex("05 01 00")), DecodeError::BadValue},
        {"unknown value tag", responseWithValue(1, hex("49 01 00")), DecodeError::BadTag},
        {"constructed OCTET STRING", responseWithValue(0, hex("24 03 04 01 41")), DecodeError::BadTag},
        {"high tag number form", responseWithValue(0, hex("5f 01 00")), DecodeError::BadTag},
        {"value length past the binding", responseWithValue(0, hex("04 7f 41")), DecodeError::Truncated},
    };
    for (const MalformedCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing names makes a failure readable. Two errors with the same name would not be
        // told apart.
        EXPECT_STREQ(decodeErrorName(decodeError(c.bytes)), decodeErrorName(c.expected));
    }
}

// Wherever the cut falls, the outer length still promises more than is there, so no inner error
// may be reported first. The caller can thus tell a short read from a bad message.
TEST(BerMalformed, EveryTruncationOfAValidMessageIsTruncated) {
    const Bytes messages[] = {
        kValidGet,
        v1TrapWithAgentAddress(hex("40 04 7f 00 00 01")),
        responseWithValue(1, hex("46 09 00 ff ff ff ff ff ff ff ff")),
        responseWithValue(1, tlv(0x04, Bytes(200, 'a'))), // long-form lengths
    };
    for (const Bytes &whole : messages) {
        // A message that did not decode whole would make its prefixes prove nothing.
        ASSERT_EQ(decodeError(whole), DecodeError::None);
        // Starts at the empty prefix and stops one byte short of the whole, so cuts inside tags
        // and multi-byte lengths are covered too.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            SCOPED_TRACE(size);
            const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(decodeError(prefix), DecodeError::Truncated);
            EXPECT_FALSE(peekRequestId(prefix.data(), prefix.size()).has_value());
        }
    }
}

// The encoded value is a complete element with tag and length, placed as it is into a response.
struct LenientCase {
    const char *name;
    Bytes encodedValue;
    Value expected;
};

// INTEGER is kept in the signed field and the other syntaxes in the unsigned one; filling the
// wrong one would make the comparison with the decoded value fail.
Value number(std::uint32_t syntaxTag, std::uint64_t n) {
    Value v;
    v.syntax = syntaxTag;
    if (syntaxTag == syntax::Integer)
        v.integer = static_cast<std::int64_t>(n);
    else
        v.unsignedValue = n;
    return v;
}

// These forms break the shortest-encoding rule or leave out a sign byte, yet have one sensible
// reading. Thus 42 04 ff ff ff fe is 4294967294, not -2, because a Gauge32 has no negative values.
TEST(BerMalformed, LooseButUnambiguousEncodingsAreRead) {
    Value twoPartOid;
    twoPartOid.syntax = syntax::ObjectIdentifier;
    // 81 34 is 1 * 128 + 52 = 180, and 180 - 2 * 40 = 100. Under a first of 2 the second may
    // exceed 39.
    twoPartOid.oid = {2, 100};
    const LenientCase cases[] = {
        {"padded Counter32 at 2^32-1", hex("41 05 00 ff ff ff ff"), number(syntax::Counter32, 4294967295u)},
        {"unpadded Gauge32 with top bit", hex("42 04 ff ff ff fe"), number(syntax::Gauge32, 4294967294u)},
        {"zero-padded TimeTicks", hex("43 03 00 00 07"), number(syntax::TimeTicks, 7)},
        {"padded Counter64 at 2^64-1", hex("46 09 00 ff ff ff ff ff ff ff ff"), number(syntax::Counter64, UINT64_MAX)},
        {"non-minimal INTEGER", hex("02 04 00 00 00 05"), number(syntax::Integer, 5)},
        {"first sub-identifier above 127", hex("06 02 81 34"), twoPartOid},
    };
    for (const LenientCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Version 1 is v2c, needed because the list includes a Counter64, which v1 refuses.
        const Bytes bytes = responseWithValue(1, c.encodedValue);
        const DecodeResult result = decode(bytes.data(), bytes.size());
        ASSERT_EQ(result.error, DecodeError::None) << decodeErrorName(result.error);
        EXPECT_EQ(result.message->pdu.bindings.at(0).value, c.expected);
    }

    // 81 26 spells the length 38 in two octets where one would do. Lengths may be longer than
    // needed, unlike sub-identifiers, whose leading 80 is refused above.
    const Bytes nonMinimalLength = cat({hex("30 81 26"), Bytes(kValidGet.begin() + 2, kValidGet.end())});
    EXPECT_EQ(decodeError(nonMinimalLength), DecodeError::None);
    // The longest name that is read; 129 is refused in the malformed cases.
    EXPECT_EQ(decodeError(message(0, requestPdu(0xA0, oneBinding(oidOfLength(128), kNull)))), DecodeError::None);
}

// The peek applies the decoder's checks on trailing bytes, version, PDU type for the version and
// size of the id, so it gives no id for a message that decoding would refuse on those grounds.
TEST(BerMalformed, PeekRefusesWhatIsNotAMessage) {
    const Bytes cases[] = {
        cat({kValidGet, hex("00")}),
        message(3, requestPdu(0xA0, oneBinding(kSysDescr0, kNull))),
        message(0, requestPdu(0xA5, oneBinding(kSysDescr0, kNull))),
        message(0, requestPdu(0xA7, oneBinding(kSysDescr0, kNull))),
        message(0, tlv(0xA2, cat({hex("02 05 00 00 00 00 01"), integer(0), integer(0)}))),
        message(0, tlv(0xA2, octets("x"))),
    };
    for (const Bytes &bytes : cases)
        EXPECT_FALSE(peekRequestId(bytes.data(), bytes.size()).has_value());
    // The id must be sign-extended from its two bytes: ff 7f is -129, where an unsigned reading
    // would give 65407. The empty binding list shows that no binding is needed.
    const Bytes negativeId = message(1, tlv(0xA2, cat({hex("02 02 ff 7f"), integer(0), integer(0), seq({})})));
    EXPECT_EQ(peekRequestId(negativeId.data(), negativeId.size()), -129);
}

} // namespace
} // namespace kv::snmp
