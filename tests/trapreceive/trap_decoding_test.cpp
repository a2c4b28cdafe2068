// DecodeTrap: what the library hands over for a trap, turned into the texts of the TrapRecord,
// without a session or a window.
#include "trapreceive/trap_decoding.h"
#include "trapreceive/trap_report.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<smiUINT32>;

const Ids kUpTime = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const Ids kTrapOid = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const Ids kTrapEnterprise = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};

// A trap as the library hands it over, with storage for its identifiers and texts.
class TrapInput {
public:
    // The name and its value are appended together, so index i in names_ and in values_ is the
    // same binding. bindOid and bindText depend on this: they note values_.size() just before
    // calling bind, which is the index their value is about to get.
    TrapInput &bind(const Ids &name, smiVALUE value)
    {
        names_.push_back(name);
        values_.push_back(value);
        return *this;
    }
    TrapInput &bindOid(const Ids &name, const Ids &value)
    {
        oidValues_.push_back(value);
        smiVALUE v{};
        v.syntax = SNMP_SYNTAX_OID;
        // The address cannot be taken yet: a later binding may move the stored values, and trap()
        // returns the whole object by value. An empty identifier holds the place until data()
        // fills it in.
        v.value.oid = {0, nullptr}; // pointed at the storage in data()
        // Must come before bind(), which makes values_ longer. For a trap from trap(), the uptime
        // has index 0 and the trap identifier index 1, so the list starts with 1.
        oidValueIndex_.push_back(values_.size());
        return bind(name, v);
    }
    TrapInput &bindNumber(const Ids &name, smiUINT32 syntax, smiUINT32 number)
    {
        smiVALUE v{};
        v.syntax = syntax;
        // The members of value share storage, so the number goes in through the unsigned one for
        // signed syntaxes such as SNMP_SYNTAX_INT too.
        v.value.uNumber = number;
        return bind(name, v);
    }
    TrapInput &bindText(const Ids &name, const std::string &text)
    {
        texts_.push_back(text);
        smiVALUE v{};
        v.syntax = SNMP_SYNTAX_OCTETS;
        // Works as in bindOid: the index is taken before bind() appends, and length and address of
        // the text are left empty until data() is called.
        textIndex_.push_back(values_.size());
        return bind(name, v);
    }
    // A trap of the usual form: uptime and trap identifier first.
    static TrapInput trap(const Ids &trapOid, smiUINT32 upTime = 100)
    {
        TrapInput input;
        input.bindNumber(kUpTime, SNMP_SYNTAX_TIMETICKS, upTime).bindOid(kTrapOid, trapOid);
        return input;
    }

    // Builds the binding array afresh from the stored parts and points the header at it, so one
    // input can be decoded repeatedly. The result points into this object: it holds until the next
    // binding is added or the object goes away.
    TrapPduData &data()
    {
        bindings_.clear();
        // Two cursors, one into the identifier values and one into the texts. Bindings are only
        // appended, so both index lists ascend and comparing i with the next entry of each list is
        // enough.
        std::size_t oid = 0, text = 0;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            TrapBinding b{};
            b.name = {static_cast<smiUINT32>(names_[i].size()), names_[i].data()};
            b.value = values_[i];
            if (oid < oidValueIndex_.size() && oidValueIndex_[oid] == i) {
                b.value.value.oid = {static_cast<smiUINT32>(oidValues_[oid].size()), oidValues_[oid].data()};
                ++oid;
            }
            if (text < textIndex_.size() && textIndex_[text] == i) {
                // The length is that of the text without its terminating null, as an octet string
                // is counted and not terminated.
                b.value.value.string = {static_cast<smiUINT32>(texts_[text].size()),
                                        reinterpret_cast<smiLPBYTE>(texts_[text].data())};
                ++text;
            }
            bindings_.push_back(b);
        }
        // Taken after the loop, because push_back may move the array while it grows.
        header.bindings = bindings_.data();
        // A count set by the test stays, even when it exceeds the array, as with 12 counted and 10
        // given. The count filled in here stays as well, so all bindings have to be added before
        // the first call.
        if (header.bindingCount == 0)
            header.bindingCount = static_cast<smiUINT32>(bindings_.size());
        return header;
    }

    // Entities, context, type and request id; a binding count of 0 counts the bindings given.
    TrapPduData header = {};

private:
    std::vector<Ids> names_;
    std::vector<smiVALUE> values_;
    std::vector<Ids> oidValues_;
    // For each entry of oidValues_, the index of its binding. A trap followed directly by an
    // enterprise binding gives {1, 2}.
    std::vector<std::size_t> oidValueIndex_;
    std::vector<std::string> texts_;
    // For each entry of texts_, the index of its binding, in ascending order like oidValueIndex_.
    std::vector<std::size_t> textIndex_;
    // Backing array for header.bindings, rebuilt by each call of data().
    std::vector<TrapBinding> bindings_;
};

// Gives a view of the string's bytes, not a copy: the string must outlive the result and keep its
// size. It is taken by non-const reference because smiLPBYTE points to writable bytes.
smiOCTETS octets(std::string &text)
{
    return {static_cast<smiUINT32>(text.size()), reinterpret_cast<smiLPBYTE>(text.data())};
}

// Gives each test a Windows directory of its own, whose enterprise database knows the single
// number 999. KV_WINDIR leads the lookups there, so the expected names do not depend on the
// machine's own files.
class TrapDecoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        dirs.writeWinFile("KV_WSNMP.INI", "[Enterprises]\n999=Kovrane demo\n");
        ::setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable is taken out again before
    // other tests run.
    void TearDown() override { ::unsetenv("KV_WINDIR"); }

    // Decodes into the fixture's record and returns a copy. A result kept by a test is therefore
    // not changed by the next decode, while the record itself carries its old contents into that
    // decode.
    TrapRecord decode(TrapInput &input)
    {
        DecodeTrap(input.data(), record);
        return record;
    }

    kvtest::TestDirs dirs;
    TrapRecord record = {};
};

// Counting from 1, a 4 at position 5 makes the trap enterpriseSpecific and position 7 its
// enterprise number; otherwise position 10 picks the name. So 1.3.6.1.4.1.999.0.5 gives 999, and
// 1.3.6.1.6.3.1.1.5.3 has 3 at position 10 and gives linkDown. Values of 0 or 7 there, or no
// position 10 at all, give unKnown.
TEST_F(TrapDecoding, TrapIdentifierGivesTheTrapNameAndEnterprise)
{
    const struct {
        Ids trapOid;
        const char *trapName;
        const char *enterpriseNumber;
        // "0" means that there is a number but the database has no name for it, as for 4242. The
        // empty text means that the identifier brought no enterprise number.
        const char *enterpriseName;
    } cases[] = {
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 1}, "coldStart", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 2}, "warmStart", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 3}, "linkDown", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 4}, "linkUp", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 5}, "authenticationFailure", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 6}, "egpNeighborLoss", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 7}, "unKnown", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5, 0}, "unKnown", "", ""},
        {{1, 3, 6, 1, 4, 1, 999, 0, 5}, "enterpriseSpecific", "999", "Kovrane demo"},
        {{1, 3, 6, 1, 4, 1, 4242, 0, 1}, "enterpriseSpecific", "4242", "0"},
        // Only positions 5, 7 and 10 are looked at, and none past the identifier's end.
        {{9, 9, 9, 9, 9, 9, 9, 9, 9, 1}, "coldStart", "", ""},
        {{1, 3, 6, 1, 6, 3, 1, 1, 5}, "unKnown", "", ""},
        {{1, 3, 6, 1}, "unKnown", "", ""},
        {{1, 3, 6, 1, 4, 1}, "enterpriseSpecific", "", ""},
        {{1, 3, 6, 1, 4, 1, 4294967295u}, "enterpriseSpecific", "4294967295", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.trapOid));
        TrapInput input = TrapInput::trap(c.trapOid);
        TrapRecord r = decode(input);
        EXPECT_STREQ(r.trapName, c.trapName);
        EXPECT_STREQ(r.enterpriseNumber, c.enterpriseNumber);
        EXPECT_STREQ(r.enterpriseName, c.enterpriseName);
    }
}

// One input is decoded again after each change to the database, so a name remembered from an
// earlier lookup would fail the next comparison.
TEST_F(TrapDecoding, EnterpriseNamesFollowChangesToTheDatabase)
{
    TrapInput input = TrapInput::trap({1, 3, 6, 1, 4, 1, 999, 0, 5});
    EXPECT_STREQ(decode(input).enterpriseName, "Kovrane demo");
    dirs.writeWinFile("KV_WSNMP.INI", "[Enterprises]\n999=Renamed enterprise\n");
    EXPECT_STREQ(decode(input).enterpriseName, "Renamed enterprise");
    // Replaced by another file, as the profile writes do it.
    WritePrivateProfileString("Enterprises", "999", "Written", "KV_WSNMP.INI");
    EXPECT_STREQ(decode(input).enterpriseName, "Written");
    // With the file gone the number is treated like an unlisted one: the name becomes "0" and not
    // the last one read.
    std::filesystem::remove(dirs.windir() / "KV_WSNMP.INI");
    EXPECT_STREQ(decode(input).enterpriseName, "0");
    // Another spelling of the name is the same database.
    dirs.writeWinFile("kv_wsnmp.ini", "[Enterprises]\n999=Lower case\n");
    // The upper-case file was removed above, so on a file system that tells the cases apart the
    // name can come only from the lower-case file.
    EXPECT_STREQ(decode(input).enterpriseName, "Lower case");
}

TEST_F(TrapDecoding, TrapIdentifierTextIsCutToItsFieldAndAValueOfAnotherSyntaxShowsAsText)
{
    // The full text would go on with ".8.0.12". The expected part is 31 characters long: 12 for
    // "1.3.6.1.4.1.", 5 for "99999" and 14 for the seven numbers after it.
    TrapInput longOid = TrapInput::trap({1, 3, 6, 1, 4, 1, 99999, 1, 2, 3, 4, 5, 6, 7, 8, 0, 12});
    EXPECT_STREQ(decode(longOid).trapOid, "1.3.6.1.4.1.99999.1.2.3.4.5.6.7");

    TrapInput notAnOid;
    notAnOid.bindNumber(kUpTime, SNMP_SYNTAX_TIMETICKS, 1).bindNumber(kTrapOid, SNMP_SYNTAX_INT, 7);
    TrapRecord r = decode(notAnOid);
    // The integer is shown as its decimal text, but it offers no identifier positions to look at,
    // so the name falls back to unKnown and the enterprise stays empty.
    EXPECT_STREQ(r.trapOid, "7");
    EXPECT_STREQ(r.trapName, "unKnown");
    EXPECT_STREQ(r.enterpriseNumber, "");
}

TEST_F(TrapDecoding, HeaderFieldsWithAndWithoutEntitiesAndContext)
{
    std::string community = "public";
    smiOCTETS communityOctets = octets(community);
    TrapInput input = TrapInput::trap({1, 3, 6, 1, 6, 3, 1, 1, 5, 1});
    // The request id is signed here but shown unsigned: -2 becomes 4294967296 - 2 = 4294967294.
    // The zero count and the null bindings are replaced by data() when the input is decoded.
    input.header = {.source = 3, .sourceAddress = "10.1.2.3", .destination = 65535, .destinationAddress = "127.0.0.1",
                    .context = 7, .community = &communityOctets, .pduType = SNMP_PDU_TRAP, .requestId = -2,
                    .bindingCount = 0, .bindings = nullptr};
    TrapRecord r = decode(input);
    EXPECT_STREQ(r.requestId, "4294967294");
    EXPECT_STREQ(r.sourceNumber, "3");
    EXPECT_STREQ(r.sourceAddress, "10.1.2.3");
    EXPECT_STREQ(r.destinationNumber, "65535");
    EXPECT_STREQ(r.destinationAddress, "127.0.0.1");
    EXPECT_STREQ(r.contextNumber, "7");
    EXPECT_STREQ(r.community, "public");

    TrapInput none = TrapInput::trap({1, 3, 6, 1, 6, 3, 1, 1, 5, 1});
    // This header is all zeros, so the addresses and the community are null pointers. Numbers then
    // show as "0" and texts as "Not Available", never as empty fields.
    r = decode(none);
    EXPECT_STREQ(r.requestId, "0");
    for (const char *number : {r.sourceNumber, r.destinationNumber, r.contextNumber})
        EXPECT_STREQ(number, "0");
    for (const char *text : {r.sourceAddress, r.destinationAddress, r.community})
        EXPECT_STREQ(text, "Not Available");

    // A community longer than the field keeps its first 63 bytes.
    std::string longCommunity(70, 'c');
    // Index 62 holds the last byte that is kept. The odd character there makes a cut one byte too
    // early visible, as would a wrong offset.
    longCommunity[62] = 'x';
    smiOCTETS longOctets = octets(longCommunity);
    TrapInput cut = TrapInput::trap({1, 3, 6, 1, 6, 3, 1, 1, 5, 1});
    cut.header.context = 1;
    cut.header.community = &longOctets;
    EXPECT_EQ(std::string(decode(cut).community), longCommunity.substr(0, 63));
}

// Control bytes a sender puts into a community or a value show as \xHH in the record, which the
// dialog shows and the report writes: no line of the report is broken, and no escape sequence
// reaches a terminal. An escape that does not fit the field is left out whole.
TEST_F(TrapDecoding, ControlBytesFromTheNetworkAreWrittenAsHexEscapes)
{
    const struct {
        std::string community;
        std::string value;
        const char *shownCommunity;
        const char *shownValue;
    } cases[] = {
        {"pub\r\nlic\x1b[2J", "two\r\nlines\tand a tab", "pub\\x0d\\x0alic\\x1b[2J",
         "two\\x0d\\x0alines\\x09and a tab"},
        {std::string("a\0b\x7f", 4), "plain", "a\\x00b\\x7f", "plain"},
        {std::string(61, 'c') + "\n", "x", "ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc", "x"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.shownCommunity);
        smiOCTETS community = octets(c.community);
        TrapInput input = TrapInput::trap({1, 3, 6, 1, 6, 3, 1, 1, 5, 1});
        input.bindText({1, 3, 6, 1, 4, 1, 999, 2, 1}, c.value);
        input.header.context = 1;
        input.header.community = &community;
        const TrapRecord r = decode(input);
        EXPECT_STREQ(r.community, c.shownCommunity);
        ASSERT_EQ(r.additionalCount, 1);
        EXPECT_STREQ(r.additionalValue[0], c.shownValue);

        std::vector<char> buffer(kLongestTrapReport);
        const SYSTEMTIME received{};
        const std::string report(buffer.data(), ComposeTrapReport(r, received, buffer.data()));
        std::string lines = report;
        for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;)
            lines.erase(at, 2);
        EXPECT_EQ(lines.find_first_of(std::string("\r\n\x1b\x7f\0", 5)), std::string::npos) << report;
    }
}

TEST_F(TrapDecoding, UpTimeIsTheFirstBindingsNumberWhateverItsSyntax)
{
    const struct {
        smiUINT32 syntax;
        smiUINT32 number;
        const char *ticks;
        // Days, then hours:minutes:seconds.hundredths, without leading zeros. 8640001 is one day
        // of 8640000 hundredths plus 1, so the end reads "0.1" for a single hundredth. 4294967295
        // leaves 887295 after 497 days, which is 2 hours, 27 minutes and 52.95 seconds.
        const char *text;
    } cases[] = {
        {SNMP_SYNTAX_TIMETICKS, 8640001, "8640001", "1,0:0:0.1"},
        {SNMP_SYNTAX_TIMETICKS, 4294967295u, "4294967295", "497,2:27:52.95"},
        {SNMP_SYNTAX_INT, 100, "100", "0,0:0:1.0"},
    };
    for (const auto &c : cases) {
        TrapInput input;
        input.bindNumber(kUpTime, c.syntax, c.number).bindOid(kTrapOid, {1, 3, 6, 1, 6, 3, 1, 1, 5, 1});
        TrapRecord r = decode(input);
        EXPECT_STREQ(r.upTimeTicks, c.ticks);
        EXPECT_STREQ(r.upTimeText, c.text);
    }
}

// The first two bindings are the trap's identity and are not listed. The last one is left out when
// its name is snmpTrapEnterprise.0, so it is the name that decides and not the place alone.
TEST_F(TrapDecoding, AdditionalBindingsAreThirdToLastWithoutTheEnterpriseAnSnmpV1TrapBrings)
{
    const Ids own1 = {1, 3, 6, 1, 4, 1, 999, 2, 1};
    const Ids own2 = {1, 3, 6, 1, 2, 1, 1, 5, 0};

    // SNMPv1 in its SNMPv2 form: snmpTrapEnterprise.0 last, not shown.
    TrapInput v1 = TrapInput::trap({1, 3, 6, 1, 4, 1, 999, 0, 5});
    v1.bindText(own1, "disk full").bindNumber(own2, SNMP_SYNTAX_INT, 3).bindOid(kTrapEnterprise, {1, 3, 6, 1, 4, 1, 999});
    TrapRecord r = decode(v1);
    // The count covers the bindings that are not listed too: 5 in all, less 2 for the identity and
    // 1 for the enterprise, leaves the 2 checked next.
    EXPECT_EQ(r.bindingCount, 5u);
    // ASSERT and not EXPECT, so that the array entries are not compared when the count is already
    // wrong.
    ASSERT_EQ(r.additionalCount, 2);
    EXPECT_STREQ(r.additionalName[0], "1.3.6.1.4.1.999.2.1");
    EXPECT_STREQ(r.additionalValue[0], "disk full");
    EXPECT_STREQ(r.additionalName[1], "1.3.6.1.2.1.1.5.0");
    EXPECT_STREQ(r.additionalValue[1], "3");

    // SNMPv2c: the last binding is one of the trap's own, shown; a single one as well.
    TrapInput v2 = TrapInput::trap({1, 3, 6, 1, 6, 3, 1, 1, 5, 3});
    v2.bindText(own1, "eth1");
    r = decode(v2);
    ASSERT_EQ(r.additionalCount, 1);
    EXPECT_STREQ(r.additionalValue[0], "eth1");

    // Just the trap's identity (an SNMPv1 coldStart in SNMPv2 form): nothing more to show.
    TrapInput bare = TrapInput::trap({1, 3, 6, 1, 6, 3, 1, 1, 5, 1});
    bare.bindOid(kTrapEnterprise, {1, 3, 6, 1, 4, 1, 999});
    // Three bindings, less the two of the identity and the enterprise, leave none.
    EXPECT_EQ(decode(bare).additionalCount, 0);
}

// The number shown is what was read less 2, less 1 more for a trailing enterprise, and at most 7.
// Nine read give 7 or, with the enterprise, 6; ten with the enterprise give 7.
TEST_F(TrapDecoding, OfManyBindingsBindingsThreeToNineAreShown)
{
    // counted: what the list counts; read: what the receiver takes out of it (at most 10).
    const struct {
        smiUINT32 counted;
        smiUINT32 read;
        bool enterpriseLast;
        int shown;
    } cases[] = {
        {12, 10, false, 7}, // the tenth stands for those cut and is not shown
        {10, 10, true, 7},
        {10, 10, false, 7}, // bindings 3 to 10 would be eight: the record holds seven
        {9, 9, false, 7},
        {9, 9, true, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.counted) + (c.enterpriseLast ? " with enterprise" : ""));
        TrapInput input = TrapInput::trap({1, 3, 6, 1, 4, 1, 999, 0, 1});
        for (smiUINT32 i = 3; i <= c.read; ++i) {
            if (i == c.read && c.enterpriseLast)
                input.bindOid(kTrapEnterprise, {1, 3, 6, 1, 4, 1, 999});
            else
                input.bindText({1, 3, 6, 1, 4, 1, 999, 3, i}, "value " + std::to_string(i));
        }
        // Set before data() runs, which keeps a count that is not 0. In the first case the header
        // announces 12 while the array holds 10, so the decoder must stop at the tenth.
        input.header.bindingCount = c.counted;
        TrapRecord r = decode(input);
        // The record reports the bindings read, not those announced: 10 for the case that counts
        // 12.
        EXPECT_EQ(r.bindingCount, c.read);
        ASSERT_EQ(r.additionalCount, c.shown);
        for (int i = 0; i < c.shown; ++i) {
            // Entry 0 is binding 3, and each binding was given its own place as the last number of
            // its name, so a shifted or skipped entry shows up here.
            EXPECT_EQ(std::string(r.additionalName[i]), "1.3.6.1.4.1.999.3." + std::to_string(i + 3));
            EXPECT_EQ(std::string(r.additionalValue[i]), "value " + std::to_string(i + 3));
        }
    }
}

TEST_F(TrapDecoding, ValuesAndNamesAreCutToTheirFields)
{
    Ids longName = {1, 3, 6, 1, 4, 1};
    // Makes a name of 249 characters to overrun the field: 11 for the first six numbers and 7 for
    // each of the 34 that follow, dot included.
    while (longName.size() < 40)
        longName.push_back(123456);
    TrapInput input = TrapInput::trap({1, 3, 6, 1, 6, 3, 1, 1, 5, 1});
    input.bindText(longName, std::string(300, 'v')).bindNumber({1, 3, 6, 1, 2, 1, 1, 3, 0}, SNMP_SYNTAX_TIMETICKS, 360000);
    TrapRecord r = decode(input);
    ASSERT_EQ(r.additionalCount, 2);
    EXPECT_EQ(std::string(r.additionalName[0]).size(), static_cast<std::size_t>(kBindingNameSize - 1));
    // One byte of the field is kept for the terminating null, so of the 300 characters
    // kBindingValueSize - 1 remain.
    EXPECT_EQ(std::string(r.additionalValue[0]), std::string(kBindingValueSize - 1, 'v'));
    // An additional TimeTicks value is the library's text, the raw count.
    EXPECT_STREQ(r.additionalValue[1], "360000");
}

// Both decodes write to the same fixture record. The first fills the fields, so a field that the
// second left untouched would still show the enterprise trap.
TEST_F(TrapDecoding, FieldsAShortTrapDoesNotFillAreEmptied)
{
    TrapInput full = TrapInput::trap({1, 3, 6, 1, 4, 1, 999, 0, 5}, 4242);
    decode(full);
    // Makes sure that there was something to clear; without it the empty texts below would prove
    // little.
    ASSERT_STREQ(record.enterpriseName, "Kovrane demo");

    TrapInput single;
    single.bindNumber(kUpTime, SNMP_SYNTAX_TIMETICKS, 7);
    TrapRecord r = decode(single);
    EXPECT_EQ(r.bindingCount, 1u);
    EXPECT_STREQ(r.upTimeTicks, "7");
    for (const char *text : {r.trapOid, r.trapName, r.enterpriseNumber, r.enterpriseName})
        EXPECT_STREQ(text, "");
    EXPECT_EQ(r.additionalCount, 0);
}

} // namespace
