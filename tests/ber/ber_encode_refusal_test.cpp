// What cannot be put on the wire is refused with an empty result, never written half-way.
#include "platform/winsnmp/ber.h"

#include <functional>

#include <gtest/gtest.h>

namespace kv::snmp {
namespace {

// The sound message that each case then breaks. It is v2c, so cases about v1 have to change the
// version themselves.
Message validResponse() {
    Message m;
    m.version = Version::V2c;
    m.community = {'p', 'u', 'b', 'l', 'i', 'c'};
    m.pdu.type = pdu_type::Response;
    m.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 1, 0}, Value{}});
    return m;
}

Value &firstValue(Message &m) { return m.pdu.bindings[0].value; }

// One row: spoil changes a fresh copy of the sound message in place.
struct RefusalCase {
    const char *name;
    std::function<void(Message &)> spoil;
};

// The first two sub-identifiers share one number, 40 * first + second, so 1.40 would give 80, the
// same as 2.0, and a first of 3 has no encoding. The name of 129 is one over the 128 that a name
// may have.
TEST(BerEncodeRefusal, EachIsRefused) {
    const RefusalCase cases[] = {
        {"name of one sub-id", [](Message &m) { m.pdu.bindings[0].name = {1}; }},
        {"name empty", [](Message &m) { m.pdu.bindings[0].name.clear(); }},
        {"name starting 3", [](Message &m) { m.pdu.bindings[0].name = {3, 1}; }},
        {"name 1.40", [](Message &m) { m.pdu.bindings[0].name = {1, 40}; }},
        {"name of 129 sub-ids", [](Message &m) { m.pdu.bindings[0].name.resize(129, 1); }},
        {"OID value of one sub-id", [](Message &m) {
             // The syntax selects which field of the value is encoded, so it is set together with
             // the field under test.
             firstValue(m).syntax = syntax::ObjectIdentifier;
             firstValue(m).oid = {1};
         }},
        {"INTEGER above 2^31-1", [](Message &m) {
             firstValue(m).syntax = syntax::Integer;
             // One above the largest signed 32-bit number; the field is wider, so it can hold what
             // the wire type cannot.
             firstValue(m).integer = 2147483648LL;
         }},
        {"INTEGER below -2^31", [](Message &m) {
             firstValue(m).syntax = syntax::Integer;
             firstValue(m).integer = -2147483649LL;
         }},
        {"Counter32 of 2^32", [](Message &m) {
             firstValue(m).syntax = syntax::Counter32;
             firstValue(m).unsignedValue = 4294967296ULL;
         }},
        {"TimeTicks of 2^40", [](Message &m) {
             firstValue(m).syntax = syntax::TimeTicks;
             firstValue(m).unsignedValue = 1ULL << 40;
         }},
        {"IpAddress of 3 bytes", [](Message &m) {
             firstValue(m).syntax = syntax::IpAddress;
             firstValue(m).bytes = {10, 0, 0};
         }},
        {"unknown syntax", [](Message &m) { firstValue(m).syntax = 0x49; }},
        {"Counter64 in v1", [](Message &m) {
             // Counter64 came with SNMPv2, so the same value is refused for the version alone.
             m.version = Version::V1;
             firstValue(m).syntax = syntax::Counter64;
         }},
        {"endOfMibView in v1", [](Message &m) {
             m.version = Version::V1;
             firstValue(m).syntax = syntax::EndOfMibView;
         }},
        {"SNMPv2 trap in v1", [](Message &m) {
             m.version = Version::V1;
             m.pdu.type = pdu_type::V2Trap;
         }},
        {"inform in v1", [](Message &m) {
             m.version = Version::V1;
             m.pdu.type = pdu_type::Inform;
         }},
        {"SNMPv1 trap in v2c", [](Message &m) {
             m.pdu.type = pdu_type::V1Trap;
             // Filled in so that a missing enterprise cannot be the reason for the refusal.
             m.pdu.enterprise = {1, 3, 6, 1, 4, 1, 1};
         }},
        {"SNMPv1 trap without enterprise", [](Message &m) {
             // Here version and PDU type agree, which leaves the absent enterprise as the reason.
             m.version = Version::V1;
             m.pdu.type = pdu_type::V1Trap;
         }},
        {"get-bulk in v1", [](Message &m) {
             m.version = Version::V1;
             m.pdu.type = pdu_type::GetBulk;
         }},
        {"version 3", [](Message &m) { m.version = static_cast<Version>(3); }},
    };
    // Without this check, an encoder that refused everything would pass all the cases.
    ASSERT_FALSE(encode(validResponse()).empty());
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy each time, so one case's damage does not reach the next.
        Message m = validResponse();
        c.spoil(m);
        EXPECT_TRUE(encode(m).empty());
    }
}

} // namespace
} // namespace kv::snmp
