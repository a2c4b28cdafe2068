// The trap report: its layout to the byte, the continuation lines of long enterprise names
// and values, and reports that keep reaching the log long after the report buffer's 64 KB.
#include "trapreceive/trap_report.h"
#include "trapreceive/traps_tool.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kvtest::readFile;

// N is deduced from the array, so the length is checked against the real field and one byte stays
// free for the null. A failed ASSERT leaves only this function: the caller goes on with the field
// unchanged, and the test is marked as failed.
template <std::size_t N>
void set(char (&field)[N], const std::string &text)
{
    ASSERT_LT(text.size(), N);
    std::memcpy(field, text.c_str(), text.size() + 1);
}

// The common starting point: tests change the fields they are about and leave the rest. Four
// bindings with one additional fit together as uptime, trap identifier, the additional one and the
// enterprise.
TrapRecord enterpriseTrap()
{
    TrapRecord r{};
    set(r.requestId, "0");
    set(r.sourceNumber, "1");
    set(r.sourceAddress, "127.0.0.1");
    set(r.destinationNumber, "2");
    set(r.destinationAddress, "127.0.0.1");
    set(r.contextNumber, "1");
    set(r.community, "public");
    set(r.upTimeTicks, "4242");
    set(r.upTimeText, "0,0:0:42.42");
    set(r.trapOid, "1.3.6.1.4.1.999.0.5");
    set(r.trapName, "enterpriseSpecific");
    set(r.enterpriseNumber, "999");
    set(r.enterpriseName, "Kovrane demo");
    set(r.additionalName[0], "1.3.6.1.4.1.999.2.1");
    set(r.additionalValue[0], "disk full");
    r.bindingCount = 4;
    r.additionalCount = 1;
    return r;
}

// A fixed time keeps the composed text the same on every run; it appears as 03/14/26 10:02:33,
// with a two-digit year.
const SYSTEMTIME kReceived = {.wYear = 2026, .wMonth = 3, .wDayOfWeek = 6, .wDay = 14, .wHour = 10, .wMinute = 2,
                              .wSecond = 33, .wMilliseconds = 0};

// The string is built from the returned length and not up to a null, so stray bytes at the end of
// a report would be seen by the comparisons.
std::string compose(const TrapRecord &record)
{
    std::vector<char> buffer(kReportBufferSize);
    return std::string(buffer.data(), ComposeTrapReport(record, kReceived, buffer.data()));
}

TEST(TrapReport, EveryLineAsTheLayoutHasIt)
{
    // Trailing blanks count. A field line has 20 columns for the label, 22 for the value and 34
    // for the translation; an additional binding has 20 for the name and 56 for the value.
    const std::string expected =
        "\r\n"
        "*****************************************************************************\r\n"
        "\r\n"
        "               Trap received:  03/14/26 10:02:33"
        "\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "     FIELD          VALUE                  TRANSLATED VALUE\r\n"
        "     =====          =====                  ================\r\n"
        "\r\n"
        "\r\n"
        "Request ID:         0                     \r\n"
        "Source Entity:      1                     127.0.0.1                         \r\n"
        "Destination Entity: 2                     127.0.0.1                         \r\n"
        "Community:          1                     public                            \r\n"
        "sysUpTime:          4242                  0,0:0:42.42                       \r\n"
        "snmpTrapOID:        1.3.6.1.4.1.999.0.5   enterpriseSpecific                \r\n"
        "Enterprise:         999                   Kovrane demo                      \r\n"
        "\r\n"
        "                     ADDITIONAL VARBINDS\r\n"
        "                     ========== ========\r\n"
        "\r\n"
        "     NAME           VALUE\r\n"
        "     ====           =====\r\n"
        "\r\n"
        "1.3.6.1.4.1.999.2.1 disk full                                               \r\n";
    EXPECT_EQ(compose(enterpriseTrap()), expected);

    // Without additional bindings the report ends after the Enterprise line.
    TrapRecord bare = enterpriseTrap();
    bare.additionalCount = 0;
    bare.bindingCount = 3;
    // The text searched for begins with the line break of the blank line, so the cut keeps the
    // Enterprise line together with its own line end.
    EXPECT_EQ(compose(bare), expected.substr(0, expected.find("\r\n                     ADDITIONAL")));
}

TEST(TrapReport, LongTextsAreCutToTheirColumns)
{
    TrapRecord r = enterpriseTrap();
    set(r.trapOid, "1.3.6.1.4.1.99999.1.2.3.4.5.6.7"); // 31 characters, the column 21
    set(r.additionalName[0], "1.3.6.1.4.1.999.2.1.1.1");   // 23 characters, the column 20
    const std::string report = compose(r);
    EXPECT_NE(report.find("snmpTrapOID:        1.3.6.1.4.1.99999.1.2 enterpriseSpecific"), std::string::npos);
    // The name column has no separator of its own: a name that fills all 20 characters runs
    // straight into the value. The identifier column above keeps a blank after its 21 characters.
    EXPECT_NE(report.find("\r\n1.3.6.1.4.1.999.2.1.disk full"), std::string::npos);
}

TEST(TrapReport, EnterpriseNameOf33CharactersOrMoreContinuesUnderTheTranslatedColumn)
{
    const struct {
        std::size_t length;
        const char *continuation; // null: no continuation line
    } cases[] = {
        {32, nullptr},
        {33, ""},
        {40, "abcdefg"},
        {66, "abcdefghijklmnopqrstuvwxyzabcdefg"},
        {79, "abcdefghijklmnopqrstuvwxyzabcdefg"}, // at most 33 further characters
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        TrapRecord r = enterpriseTrap();
        // The first line's share is all N and the rest runs through the alphabet, so the
        // continuation shows exactly where it starts and stops.
        std::string name(33, 'N');
        for (std::size_t i = 33; i < c.length; ++i)
            name += static_cast<char>('a' + (i - 33) % 26);
        // Matters only for length 32, where it drops one N; the loop has already brought the
        // longer names to their length.
        name.resize(c.length, 'N');
        set(r.enterpriseName, name);
        const std::string report = compose(r);
        std::string shown = name.substr(0, 33);
        shown.resize(33, ' ');
        const std::string enterpriseLine = "Enterprise:         999                   " + shown + " \r\n";
        const std::size_t at = report.find(enterpriseLine);
        ASSERT_NE(at, std::string::npos);
        const std::string after = report.substr(at + enterpriseLine.size());
        if (!c.continuation) {
            // rfind with position 0 can match only at the start, so this checks that the
            // additional section follows at once.
            EXPECT_EQ(after.rfind("\r\n                     ADDITIONAL", 0), 0u);
        } else {
            std::string rest = c.continuation;
            rest.resize(33, ' ');
            // The 42 blanks are the label and value columns, 20 + 22, which puts the rest under
            // the translated column. This line ends after 33 characters, without the extra blank
            // of the Enterprise line.
            EXPECT_EQ(after.rfind(std::string(42, ' ') + rest + "\r\n\r\n", 0), 0u) << after;
        }
    }
}

// An IPv6 address stands where an IPv4 one does; one longer than the 33-character column goes
// on in a line of its own under it (one of exactly 33 fits).
TEST(TrapReport, AnEntityAddressLongerThanTheColumnContinuesUnderIt)
{
    const struct {
        const char *source;
        const char *continuation; // null: no continuation line
    } cases[] = {
        {"2001:db8::7", nullptr},
        {"2001:db8:1234:5678:9abc:def0:1:23", nullptr}, // 33 characters
        {"2001:db8:1234:5678:9abc:def0:12:34", "4"},
        {"2001:db8:1234:5678:9abc:def0:1234:5678", ":5678"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        TrapRecord r = enterpriseTrap();
        set(r.sourceAddress, c.source);
        const std::string report = compose(r);
        std::string shown = std::string(c.source).substr(0, 33);
        shown.resize(33, ' ');
        std::string lines = "Source Entity:      1                     " + shown + " \r\n";
        if (c.continuation) {
            std::string rest = c.continuation;
            rest.resize(33, ' ');
            lines += std::string(42, ' ') + rest + "\r\n";
        }
        lines += "Destination Entity: 2                     127.0.0.1                         \r\n";
        EXPECT_NE(report.find(lines), std::string::npos) << report;
    }
}

TEST(TrapReport, LongValuesContinueIn56CharacterLines)
{
    const struct {
        std::size_t length;
        // Equals (length - 1) / 56 in whole numbers: 56 gives 0, 57 gives 1 and 254 gives 4. A
        // value that just fills its line gets no blank continuation, unlike the enterprise name.
        int continuationLines;
    } cases[] = {{55, 0}, {56, 0}, {57, 1}, {112, 1}, {113, 2}, {254, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        TrapRecord r = enterpriseTrap();
        std::string value;
        for (std::size_t i = 0; i < c.length; ++i)
            value += static_cast<char>('A' + i / 56); // each 56-character piece its own letter
        set(r.additionalValue[0], value);
        const std::string report = compose(r);
        std::string expected = "1.3.6.1.4.1.999.2.1 " + std::string(value, 0, 56);
        // 20 columns for the name and 56 for the value, so a value of 55 characters is padded by
        // one blank.
        expected.resize(76, ' ');
        expected += "\r\n";
        for (int line = 1; line <= c.continuationLines; ++line) {
            std::string piece = value.substr(56 * static_cast<std::size_t>(line), 56);
            piece.resize(56, ' ');
            expected += std::string(20, ' ') + piece + "\r\n";
        }
        EXPECT_EQ(report.substr(report.size() - expected.size()), expected);
        // The first place where the name occurs is the start of this last entry, and the pieces
        // after it are letters only, so continuation lines do not repeat the name.
        EXPECT_EQ(report.find("1.3.6.1.4.1.999.2.1 "), report.size() - expected.size());
    }
}

TEST(TrapReport, TheLongestReportFitsTheBound)
{
    TrapRecord r{};
    // Taking the field by reference keeps its array type, so sizeof gives the size of the field
    // and not that of a pointer.
    auto fill = [](auto &field) {
        std::memset(field, 'x', sizeof field - 1);
        field[sizeof field - 1] = '\0';
    };
    fill(r.requestId), fill(r.sourceNumber), fill(r.sourceAddress), fill(r.destinationNumber),
        fill(r.destinationAddress), fill(r.contextNumber), fill(r.community), fill(r.upTimeTicks),
        fill(r.upTimeText), fill(r.trapOid), fill(r.trapName), fill(r.enterpriseNumber), fill(r.enterpriseName);
    for (int i = 0; i < kMaxAdditionalBindings; ++i) {
        fill(r.additionalName[i]);
        fill(r.additionalValue[i]);
    }
    r.additionalCount = kMaxAdditionalBindings;
    r.bindingCount = kMaxTrapBindings;
    // Checked for equality: with every text field and all binding slots full, the constant has to
    // be the exact length, so a change to the layout or to a field size must change it too.
    EXPECT_EQ(compose(r).size(), kLongestTrapReport);
}

// Far more reports than the 64 KB buffer holds all reach the file whole.
TEST(TrapReportWriter, ReportsKeepReachingTheLogPastTheBuffersSize)
{
    kvtest::TestDirs dirs;
    const std::filesystem::path logPath = dirs.work() / "many.log";
    std::vector<char> buffer(kReportBufferSize);
    // WriteTrapReport takes its input from the global gTraps: buffer, log file, switch and record.
    // They are set up here and put back after the loop, so that no pointer to this local buffer
    // remains.
    gTraps.reportBuffer = buffer.data();
    gTraps.logFile = _lcreat(logPath.c_str(), 0);
    ASSERT_NE(gTraps.logFile, HFILE_ERROR);
    gTraps.logOn = true;

    constexpr int kReports = 200;
    std::vector<std::string> values;
    for (int i = 0; i < kReports; ++i) {
        gTraps.record = enterpriseTrap();
        // The number makes each report unique, and the 200 further characters force continuation
        // lines and bring the log past the buffer's size sooner.
        const std::string value = "report " + std::to_string(i) + " " + std::string(200, 'v');
        set(gTraps.record.additionalValue[0], value);
        values.push_back(value);
        WriteTrapReport();
    }
    _lclose(gTraps.logFile);
    gTraps.logFile = HFILE_ERROR;
    gTraps.logOn = false;
    gTraps.reportBuffer = nullptr;

    const std::string log = readFile(logPath);
    // Confirms that the log really went past the buffer's size, more than twice over; otherwise
    // the loop below would not test what it is meant to.
    EXPECT_GT(log.size(), 2 * kReportBufferSize);
    std::size_t at = 0;
    for (int i = 0; i < kReports; ++i) {
        TrapRecord r = enterpriseTrap();
        set(r.additionalValue[0], values[static_cast<std::size_t>(i)]);
        const std::string report = compose(r);
        // The time line differs; the rest of each report is whole and in order.
        const std::string tail = report.substr(report.find("\r\n\r\n\r\n\r\n"));
        // Each search starts where the previous report ended, so the reports must appear in the
        // order written and none can be matched twice.
        at = log.find(tail, at);
        ASSERT_NE(at, std::string::npos) << "report " << i;
        at += tail.size();
    }
    // Nothing may follow the last report.
    EXPECT_EQ(at, log.size());
}

} // namespace
