// Whole messages whose bytes are known: the encoder writes exactly them and the decoder reads
// them back into the expected fields. The traps are as the Debian snmptrap tool sends them.
#include "platform/winsnmp/ber.h"

#include "tests/ber/ber_test_support.h"

#include <gtest/gtest.h>

namespace kv::snmp {
namespace {

using test::hex;

const std::vector<std::uint8_t> kPublic = {'p', 'u', 'b', 'l', 'i', 'c'};

// The same message twice, as bytes and as fields, so one list serves the encoder, decoder and peek
// tests.
struct KnownMessage {
    const char *name;
    std::vector<std::uint8_t> bytes;
    Message message;
};

std::vector<KnownMessage> knownMessages() {
    std::vector<KnownMessage> known;

    // v1 get of sysDescr.0, request id 1.
    Message get;
    get.community = kPublic;
    get.pdu.type = pdu_type::Get;
    get.pdu.requestId = 1;
    get.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 1, 0}, Value{}});
    // The lengths nest: the PDU holds 25 bytes (0x19), three integers of 3 and a binding list of
    // 16. With its header it is 27, and with the version (3) and the community (8) the whole comes
    // to 38, or 0x26.
    known.push_back({"v1 get sysDescr.0",
                     hex("30 26 02 01 00 04 06 70 75 62 6c 69 63 a0 19 02 01 01 02 01 00 02 01 00"
                         "30 0e 30 0c 06 08 2b 06 01 02 01 01 01 00 05 00"),
                     get});

    // v1 trap: enterprise 1.3.6.1.4.1.8072, agent 127.0.0.1, enterprise-specific 17, uptime
    // 12345, sysName.0 = "hello".
    Message trap;
    trap.community = kPublic;
    trap.pdu.type = pdu_type::V1Trap;
    // 8072 is 63 * 128 + 8, so it takes two bytes: BF (63 with the continuation bit) and 08. The
    // leading 1.3 becomes the single byte 2B, 40 * 1 + 3.
    trap.pdu.enterprise = {1, 3, 6, 1, 4, 1, 8072};
    // Just the outer two octets are set; the middle ones keep their zeros, giving 7F 00 00 01.
    trap.pdu.agentAddress[0] = 127;
    trap.pdu.agentAddress[3] = 1;
    trap.pdu.genericTrap = 6;
    trap.pdu.specificTrap = 17;
    // 12345 is 0x3039. Its top bit is clear, so two bytes do without a leading zero.
    trap.pdu.timeStamp = 12345;
    Value hello;
    hello.syntax = syntax::OctetString;
    hello.bytes = {'h', 'e', 'l', 'l', 'o'};
    trap.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 5, 0}, hello});
    known.push_back({"v1 trap",
                     hex("30 3B 02 01 00 04 06 70 75 62 6C 69 63 A4 2E 06 07 2B 06 01 04 01 BF 08"
                         "40 04 7F 00 00 01 02 01 06 02 01 11 43 02 30 39 30 13 30 11 06 08 2B 06"
                         "01 02 01 01 05 00 04 05 68 65 6C 6C 6F"),
                     trap});

    // v2c trap with uptime 2^32-1 (padded), coldStart, a Counter64 of 2^32-1 and INTEGER -129.
    Message v2trap;
    v2trap.version = Version::V2c;
    v2trap.community = kPublic;
    v2trap.pdu.type = pdu_type::V2Trap;
    v2trap.pdu.requestId = 0x33658A52;
    Value uptime;
    uptime.syntax = syntax::TimeTicks;
    // FF FF FF FF alone would read as a negative number in BER, so a zero byte goes in front and
    // the length becomes 5.
    uptime.unsignedValue = 4294967295u;
    Value trapOid;
    trapOid.syntax = syntax::ObjectIdentifier;
    trapOid.oid = {1, 3, 6, 1, 6, 3, 1, 1, 5, 1};
    Value counter;
    counter.syntax = syntax::Counter64;
    // The same number under another tag: Counter64 is also written in as few bytes as the value
    // needs, here five rather than eight or nine.
    counter.unsignedValue = 4294967295u;
    Value negative;
    negative.syntax = syntax::Integer;
    // One byte reaches down to -128, so -129 is the first negative number that needs two: FF 7F.
    negative.integer = -129;
    // The last binding repeats the first one's name with another syntax. Both must survive in
    // order, as the codec neither merges names nor ties a syntax to them.
    v2trap.pdu.bindings = {{{1, 3, 6, 1, 2, 1, 1, 3, 0}, uptime},
                           {{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}, trapOid},
                           {{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, counter},
                           {{1, 3, 6, 1, 2, 1, 1, 3, 0}, negative}};
    known.push_back({"v2c trap",
                     hex("30 6C 02 01 01 04 06 70 75 62 6C 69 63 A7 5F 02 04 33 65 8A 52 02 01 00"
                         "02 01 00 30 51 30 11 06 08 2B 06 01 02 01 01 03 00 43 05 00 FF FF FF FF"
                         "30 17 06 0A 2B 06 01 06 03 01 01 04 01 00 06 09 2B 06 01 06 03 01 01 05"
                         "01 30 13 06 0A 2B 06 01 02 01 02 02 01 0A 01 46 05 00 FF FF FF FF 30 0E"
                         "06 08 2B 06 01 02 01 01 03 00 02 02 FF 7F"),
                     v2trap});

    // v2c response with an exception and an IpAddress.
    Message response;
    response.version = Version::V2c;
    response.community = kPublic;
    response.pdu.type = pdu_type::Response;
    // 999 is 0x03E7, two bytes on the wire.
    response.pdu.requestId = 999;
    Value exception;
    // An exception stands in the value's place as a bare tag with length 0, here 81 00.
    exception.syntax = syntax::NoSuchInstance;
    Value address;
    address.syntax = syntax::IpAddress;
    address.bytes = {10, 0, 0, 1};
    response.pdu.bindings = {{{1, 3, 6, 1, 2, 1, 1, 9, 0}, exception},
                             {{1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1}, address}};
    known.push_back({"v2c response",
                     hex("30 3E 02 01 01 04 06 70 75 62 6C 69 63 A2 31 02 02 03 E7 02 01 00 02 01"
                         "00 30 25 30 0C 06 08 2B 06 01 02 01 01 09 00 81 00 30 15 06 0D 2B 06 01"
                         "02 01 04 14 01 01 0A 00 00 01 40 04 0A 00 00 01"),
                     response});
    return known;
}

// Exact equality also fixes the encoder's choice of form: a longer but readable length or integer
// would fail here.
TEST(BerKnownBytes, EncoderWritesExactlyTheKnownBytes) {
    for (const KnownMessage &k : knownMessages()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(encode(k.message), k.bytes);
    }
}

TEST(BerKnownBytes, DecoderReadsTheKnownFields) {
    for (const KnownMessage &k : knownMessages()) {
        SCOPED_TRACE(k.name);
        const DecodeResult result = decode(k.bytes.data(), k.bytes.size());
        // Stops before the message is dereferenced, since a refused input has none to compare.
        ASSERT_EQ(result.error, DecodeError::None) << decodeErrorName(result.error);
        EXPECT_EQ(*result.message, k.message);
    }
}

TEST(BerKnownBytes, PeekFindsTheRequestIdOfAllButTheV1Trap) {
    for (const KnownMessage &k : knownMessages()) {
        SCOPED_TRACE(k.name);
        const std::optional<std::int32_t> id = peekRequestId(k.bytes.data(), k.bytes.size());
        // An SNMPv1 trap PDU begins with its enterprise and has no request id field, so the peek
        // must come back empty rather than take some other integer for it.
        if (k.message.pdu.type == pdu_type::V1Trap)
            EXPECT_FALSE(id.has_value());
        else
            EXPECT_EQ(id, k.message.pdu.requestId);
    }
}

} // namespace
} // namespace kv::snmp
