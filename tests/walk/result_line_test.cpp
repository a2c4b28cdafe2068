// Result lines: the whole identifier, "=", the value in what is left, CR LF, a terminator
// behind, never more than 256 bytes.
#include "walk/result_line.h"

#include "tests/walk/walk_library.h"

#include <gtest/gtest.h>

#include <cstring>

using walk_test::oidTextOfLength;

namespace {

class ResultLine : public ::testing::Test {
protected:
    // The line of the identifier text and an OCTET STRING value; its length is checked
    // against the text up to the terminator.
    std::string line(const std::string &oidText, const std::string &valueText)
    {
        smiOID name{};
        EXPECT_NE(SnmpStrToOid(oidText.c_str(), &name), SNMPAPI_FAILURE) << oidText;
        smiVALUE value{};
        value.syntax = SNMP_SYNTAX_OCTETS;
        value.value.string.len = static_cast<smiUINT32>(valueText.size());
        value.value.string.ptr = reinterpret_cast<smiLPBYTE>(const_cast<char *>(valueText.data()));
        std::memset(buffer_, 'x', sizeof buffer_);
        const int length = FormResultLine(buffer_, name, value);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(buffer_)) << "the line ends with a terminator";
        return std::string(buffer_, static_cast<std::size_t>(std::max(length, 0)));
    }

    walk_test::StartedLibrary library_;
    char buffer_[kResultLineSize + 64];
};

TEST_F(ResultLine, HoldsTheWholeIdentifierThenTheValue)
{
    const struct {
        std::size_t idLength;
        std::size_t valueLength;
        std::size_t valueKept; // of the value's characters
    } cases[] = {
        {17, 12, 12},   // an ordinary line
        {79, 20, 20},
        {80, 20, 20},   // cut at 80 bytes before: no "=", no value
        {120, 20, 20},
        {200, 60, 53},  // the value cut to fill the line
        {253, 20, 0},   // the longest identifier kept whole: "=" still fits
        {17, 400, 236}, // a long value fills the line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.idLength);
        const std::string id = oidTextOfLength(c.idLength);
        const std::string value(c.valueLength, 'v');
        const std::string text = line(id, value);
        EXPECT_EQ(text, id + "=" + value.substr(0, c.valueKept) + "\r\n");
        EXPECT_LE(text.size(), static_cast<std::size_t>(kResultLineSize));
    }
}

TEST_F(ResultLine, AnIdentifierTooLongForTheLineIsCutWithAMark)
{
    for (std::size_t idLength : {254u, 300u, 600u}) {
        SCOPED_TRACE(idLength);
        const std::string id = oidTextOfLength(idLength);
        const std::string text = line(id, std::string(100, 'v'));
        EXPECT_EQ(text, id.substr(0, 200) + "...=" + std::string(50, 'v') + "\r\n");
        EXPECT_EQ(text.size(), static_cast<std::size_t>(kResultLineSize));
    }
}

TEST_F(ResultLine, ValuesKeepTheLibrarysText)
{
    smiOID name{};
    ASSERT_NE(SnmpStrToOid("1.3.6.1.2.1.1.3.0", &name), SNMPAPI_FAILURE);
    smiVALUE ticks{};
    ticks.syntax = SNMP_SYNTAX_TIMETICKS;
    ticks.value.uNumber = 123456;
    EXPECT_EQ(FormResultLine(buffer_, name, ticks), 26);
    EXPECT_STREQ(buffer_, "1.3.6.1.2.1.1.3.0=123456\r\n"); // raw ticks, no format of the walk's own
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
}

} // namespace
