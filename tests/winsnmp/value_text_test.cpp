/*
 * Turns smiVALUE descriptors into text with KVWSNMPVALUETOSTR and checks both the text and the
 * return code. Small helpers fill the union member that goes with a syntax, and each test passes
 * the value with a buffer and its size. The buffers hold other characters beforehand, so a missing
 * terminator or a write past the size shows up.
 */
#include "common/winsnmp.h"
#include "platform/winsnmp/value_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

smiVALUE number(smiUINT32 syntax, smiUINT32 value)
{
    smiVALUE v{};
    v.syntax = syntax;
    v.value.uNumber = value;
    return v;
}

// The descriptor points into the vector, which must outlive it and not be resized meanwhile. An
// empty vector gives length 0 with a null pointer.
smiVALUE octets(smiUINT32 syntax, std::vector<smiBYTE> &bytes)
{
    smiVALUE v{};
    v.syntax = syntax;
    v.value.string.len = static_cast<smiUINT32>(bytes.size());
    v.value.string.ptr = bytes.empty() ? nullptr : bytes.data();
    return v;
}

} // namespace

TEST(ValueText, EverySyntaxHasItsForm)
{
    // Tab, carriage return and line feed still count as text in an octet string; the bytes 0x00
    // and 0xFF in the next value turn all of it into hex.
    std::vector<smiBYTE> text{'e', 't', 'h', '0', '\t', '\r', '\n'};
    std::vector<smiBYTE> binary{0x00, 0x1A, 0xFF};
    std::vector<smiBYTE> address{192, 168, 0, 1};
    std::vector<smiBYTE> none;
    std::vector<smiUINT32> ids{1, 3, 6, 1, 4, 1, 999};

    smiVALUE negative{};
    negative.syntax = SNMP_SYNTAX_INT;
    negative.value.sNumber = -42;
    smiVALUE big{};
    big.syntax = SNMP_SYNTAX_CNTR64;
    // High half first: 1 * 4294967296 + 2 = 4294967298.
    big.value.hNumber = {1, 2};
    smiVALUE oid{};
    oid.syntax = SNMP_SYNTAX_OID;
    oid.value.oid = {static_cast<smiUINT32>(ids.size()), ids.data()};

    const std::pair<smiVALUE, std::string> cases[] = {
        {negative, "-42"},
        {number(SNMP_SYNTAX_CNTR32, 4294967295u), "4294967295"},
        {number(SNMP_SYNTAX_GAUGE32, 7), "7"},
        {number(SNMP_SYNTAX_UINT32, 8), "8"},
        {number(SNMP_SYNTAX_TIMETICKS, 8640000), "8640000"},
        {big, "4294967298"},
        {octets(SNMP_SYNTAX_IPADDR, address), "192.168.0.1"},
        {oid, "1.3.6.1.4.1.999"},
        {octets(SNMP_SYNTAX_OCTETS, text), "eth0\t\r\n"},
        {octets(SNMP_SYNTAX_OCTETS, binary), "00 1A FF"},
        {octets(SNMP_SYNTAX_OCTETS, none), ""},
        {octets(SNMP_SYNTAX_OPAQUE, text), "65 74 68 30 09 0D 0A"},
        {octets(SNMP_SYNTAX_BITS, binary), "00 1A FF"},
        {number(SNMP_SYNTAX_NULL, 0), "NULL"},
        {number(SNMP_SYNTAX_NOSUCHOBJECT, 0), "noSuchObject"},
        {number(SNMP_SYNTAX_NOSUCHINSTANCE, 0), "noSuchInstance"},
        {number(SNMP_SYNTAX_ENDOFMIBVIEW, 0), "endOfMibView"},
    };
    for (const auto &[value, expected] : cases) {
        char buffer[64];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(KVWSNMPVALUETOSTR(&value, sizeof buffer, buffer), SNMPAPI_SUCCESS) << expected;
        EXPECT_EQ(std::string(buffer), expected) << "syntax " << value.syntax;
    }
}

TEST(ValueText, AlwaysTerminatedWithinTheSize)
{
    std::vector<smiBYTE> binary{0xDE, 0xAD, 0xBE, 0xEF};
    const smiVALUE value = octets(SNMP_SYNTAX_OCTETS, binary);
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    // The full text "DE AD BE EF" needs 11 characters and a terminator. Size 6 leaves room for
    // five characters, so the text is cut to "DE AD" and the call reports failure.
    EXPECT_EQ(KVWSNMPVALUETOSTR(&value, 6, buffer), SNMPAPI_FAILURE);
    EXPECT_STREQ(buffer, "DE AD");
    // Index 6 is the first byte beyond the given size and must keep its filling.
    EXPECT_EQ(buffer[6], 'X');
    // Size 1 has room for the terminator alone, and size 0 not even for that.
    EXPECT_EQ(KVWSNMPVALUETOSTR(&value, 1, buffer), SNMPAPI_FAILURE);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KVWSNMPVALUETOSTR(&value, 0, buffer), SNMPAPI_FAILURE);
}

TEST(ValueText, UnknownSyntaxOrBrokenDescriptorGivesEmptyText)
{
    char buffer[16] = "junk";
    const smiVALUE unknown = number(0x99, 1);
    EXPECT_EQ(KVWSNMPVALUETOSTR(&unknown, sizeof buffer, buffer), SNMPAPI_FAILURE);
    EXPECT_STREQ(buffer, "");
    smiVALUE broken{};
    broken.syntax = SNMP_SYNTAX_OCTETS;
    // Five bytes are claimed while the pointer is still null from the initialization, so the call
    // must fail without reading them.
    broken.value.string.len = 5;
    EXPECT_EQ(KVWSNMPVALUETOSTR(&broken, sizeof buffer, buffer), SNMPAPI_FAILURE);
    EXPECT_STREQ(buffer, "");
}
