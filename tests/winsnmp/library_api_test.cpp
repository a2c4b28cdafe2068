// The calling conventions the tools rely on, on a started library.
#include "tests/winsnmp/library_session.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace winsnmp_test;

namespace {

// Each test starts a library on a database with one entity, "lab", and one context, "Public", so
// that name lookups and usage counts have known results.
class LibraryApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        dirs_.writeWinFile("KV_WSNMP.INI", databaseText(kvtest::freeUdpPort(), "[Entities]\nlab=127.0.0.1,1161,350\n"
                                                                               "[Contexts]\nPublic=public\n"));
        library_.emplace(dirs_);
        session_ = library_->session();
    }

    // The result's memory comes from the library; the caller releases it with SnmpFreeDescriptor.
    // A text that does not parse fails the test but still returns, with an empty oid.
    smiOID oid(const char *text)
    {
        smiOID result{};
        EXPECT_NE(SnmpStrToOid(text, &result), SNMPAPI_FAILURE) << text;
        return result;
    }

    // Gives "?" for an index that cannot be read, so a wrong index shows up as a mismatch in the
    // caller's comparison. The name and value received are both released here, the value under its
    // own syntax.
    std::string nameAt(HSNMP_VBL list, smiUINT32 index)
    {
        smiOID name{};
        smiVALUE value{};
        if (SnmpGetVb(list, index, &name, &value) != SNMPAPI_SUCCESS)
            return "?";
        char text[128] = {};
        SnmpOidToStr(&name, sizeof text, text);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        SnmpFreeDescriptor(value.syntax, &value.value);
        return text;
    }

    kvtest::TestDirs dirs_;
    std::optional<LibrarySession> library_;
    HSNMP_SESSION session_ = 0;
};

} // namespace

TEST_F(LibraryApi, ListsAppendAtCountPlusOneAndStartEmpty)
{
    const HSNMP_VBL list = SnmpCreateVbl(session_, nullptr, nullptr);
    ASSERT_NE(list, 0);
    EXPECT_EQ(SnmpCountVbl(list), 0u);
    smiOID a = oid("1.3.6.1.2.1.1.1.0"), b = oid("1.3.6.1.2.1.1.5.0"), c = oid("1.3.6.1.2.1.1.6.0");
    EXPECT_EQ(SnmpSetVb(list, 1, &a, nullptr), 1u);
    EXPECT_EQ(SnmpSetVb(list, 2, &b, nullptr), 2u);
    // With two entries the next free index is 3. Index 4 would leave a gap, so it is refused and
    // the count stays at 2.
    EXPECT_EQ(SnmpSetVb(list, 4, &c, nullptr), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(session_), SNMPAPI_INDEX_INVALID);
    EXPECT_EQ(SnmpSetVb(list, 1, &c, nullptr), 1u) << "replacing the first";
    EXPECT_EQ(SnmpCountVbl(list), 2u);
    EXPECT_EQ(nameAt(list, 1), "1.3.6.1.2.1.1.6.0");
    EXPECT_EQ(nameAt(list, 2), "1.3.6.1.2.1.1.5.0");
    // Deleting closes the gap: the second entry moves to index 1, and index 2 no longer exists.
    EXPECT_EQ(SnmpDeleteVb(list, 1), SNMPAPI_SUCCESS);
    EXPECT_EQ(nameAt(list, 1), "1.3.6.1.2.1.1.5.0");
    smiOID name{};
    smiVALUE value{};
    EXPECT_EQ(SnmpGetVb(list, 2, &name, &value), SNMPAPI_FAILURE);
    for (smiOID *descriptor : {&a, &b, &c})
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, descriptor);
    EXPECT_EQ(SnmpFreeVbl(list), SNMPAPI_SUCCESS);
    // A freed handle is refused, not freed twice. The error is read from the task, with session 0.
    EXPECT_EQ(SnmpFreeVbl(list), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_VBL_INVALID);
}

TEST_F(LibraryApi, PduDataKeepsFieldsWhosePointerIsNull)
{
    smiOID name = oid("1.3.6.1.2.1.1.5.0");
    const HSNMP_VBL list = SnmpCreateVbl(session_, &name, nullptr);
    const HSNMP_PDU pdu = SnmpCreatePdu(session_, SNMP_PDU_GET, 999, 0, 3, list);
    ASSERT_NE(pdu, 0);
    const smiINT type = SNMP_PDU_GETNEXT;
    const smiINT32 id = 1000;
    // Only type and id are given. Status 0 and index 3 must survive from SnmpCreatePdu, and so
    // must the list.
    ASSERT_EQ(SnmpSetPduData(pdu, &type, &id, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
    // The starting values differ from the expected ones, so a field the call leaves unwritten is
    // noticed.
    smiINT gotType = 0, status = -1, index = -1;
    smiINT32 gotId = 0;
    HSNMP_VBL copy = 0;
    ASSERT_EQ(SnmpGetPduData(pdu, &gotType, &gotId, &status, &index, &copy), SNMPAPI_SUCCESS);
    EXPECT_EQ(gotType, SNMP_PDU_GETNEXT);
    EXPECT_EQ(gotId, 1000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(index, 3);
    EXPECT_NE(copy, list) << "a list of the caller's own";
    EXPECT_EQ(nameAt(copy, 1), "1.3.6.1.2.1.1.5.0");
    const smiINT bogus = 0x30;
    EXPECT_EQ(SnmpSetPduData(pdu, &bogus, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(session_), SNMPAPI_PDU_INVALID);
    SnmpFreeVbl(copy);
    SnmpFreeVbl(list);
    SnmpFreePdu(pdu);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
}

TEST_F(LibraryApi, OidCallsGiveLengthsAndOrder)
{
    smiOID x = oid("1.3.6.1.2.1.1.1.0");
    // Nine numbers make 9 digits and 8 dots, so the text call returns 17: the terminator is not
    // counted.
    EXPECT_EQ(x.len, 9u);
    char text[64];
    EXPECT_EQ(SnmpOidToStr(&x, sizeof text, text), 17u);
    EXPECT_STREQ(text, "1.3.6.1.2.1.1.1.0");
    // Eight bytes hold seven characters and the terminator. The call fails, yet leaves the part
    // that fits, properly ended.
    EXPECT_EQ(SnmpOidToStr(&x, 8, text), SNMPAPI_FAILURE);
    EXPECT_STREQ(text, "1.3.6.1");
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OUTPUT_TRUNCATED);
    smiOID y{};
    ASSERT_NE(SnmpOidCopy(&x, &y), SNMPAPI_FAILURE);
    EXPECT_NE(y.ptr, x.ptr);
    // Changes the ninth number from 0 to 1 in the copy alone. A limit of 0 compares the whole
    // oids, so x sorts first; a limit of 8 stops before the difference and finds them equal.
    y.ptr[8] = 1;
    smiINT order = 0;
    ASSERT_EQ(SnmpOidCompare(&x, &y, 0, &order), SNMPAPI_SUCCESS);
    EXPECT_LT(order, 0);
    ASSERT_EQ(SnmpOidCompare(&x, &y, 8, &order), SNMPAPI_SUCCESS);
    EXPECT_EQ(order, 0);
    smiOID bad{};
    EXPECT_EQ(SnmpStrToOid("1.3.x", &bad), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &x);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &y);
}

TEST_F(LibraryApi, FreeDescriptorTakesAnySyntaxAndRefusesWhatIsNotOurs)
{
    // Numbers and nulls own no memory, but freeing them succeeds, so callers may release a value
    // of whatever syntax they received without sorting them first.
    smiVALUE number{};
    number.syntax = SNMP_SYNTAX_CNTR32;
    number.value.uNumber = 5;
    EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_CNTR32, &number.value), SNMPAPI_SUCCESS);
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_NULL, &null.value), SNMPAPI_SUCCESS);

    smiOCTETS text{};
    ASSERT_EQ(KVWSNMPSTRTOOCTETS("community", &text), SNMPAPI_SUCCESS);
    EXPECT_EQ(text.len, 9u);
    EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &text), SNMPAPI_SUCCESS);
    // The free clears the pointer in the caller's descriptor, which is what makes the repeated
    // call below harmless.
    EXPECT_EQ(text.ptr, nullptr);
    EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &text), SNMPAPI_SUCCESS) << "emptied: nothing left to free";

    // The whole value record is taken as well as its descriptor.
    smiVALUE address{};
    ASSERT_EQ(KVWSNMPSTRTOIPADDR("192.0.2.1", &address), SNMPAPI_SUCCESS);
    EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_IPADDR, &address), SNMPAPI_SUCCESS);
    EXPECT_EQ(address.value.string.ptr, nullptr);

    // This memory is the test's own and was not handed out by the library, so the call must refuse
    // it rather than free it.
    smiBYTE own[3] = {1, 2, 3};
    smiOCTETS foreign{3, own};
    EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &foreign), SNMPAPI_FAILURE);
    // The error read below belongs to this call: a syntax value the library does not know.
    EXPECT_EQ(SnmpFreeDescriptor(0x99, &foreign), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SYNTAX_INVALID);
}

TEST_F(LibraryApi, RecvMsgWithNothingWaitingAndNullPointers)
{
    // Output pointers may be null. An empty queue is reported as a failure with SNMPAPI_NOOP,
    // which tells it from a real fault.
    EXPECT_EQ(SnmpRecvMsg(session_, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(session_), SNMPAPI_NOOP);
}

TEST_F(LibraryApi, LastErrorPerSessionAndPerTask)
{
    // A second session on the same window, so that errors can be raised in turn on two sessions of
    // one task.
    const HSNMP_SESSION other = SnmpOpen(library_->window(), kNotification);
    ASSERT_NE(other, 0);
    EXPECT_EQ(SnmpStrToEntity(other, "no-such-agent"), 0);
    EXPECT_EQ(SnmpGetLastError(other), SNMPAPI_ENTITY_UNKNOWN);
    smiOCTETS empty{0, nullptr};
    EXPECT_EQ(SnmpStrToContext(session_, &empty), 0);
    EXPECT_EQ(SnmpGetLastError(session_), SNMPAPI_CONTEXT_INVALID);
    EXPECT_EQ(SnmpGetLastError(other), SNMPAPI_ENTITY_UNKNOWN) << "each session keeps its own";
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_CONTEXT_INVALID) << "the task has the latest";
    // The name is in the database, so only the missing session can be at fault.
    EXPECT_EQ(SnmpStrToEntity(0, "lab"), 0);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SESSION_INVALID);
    EXPECT_EQ(SnmpClose(other), SNMPAPI_SUCCESS);
    // A closed session no longer has an error of its own; asking for it reports the handle itself
    // as invalid.
    EXPECT_EQ(SnmpGetLastError(other), SNMPAPI_SESSION_INVALID);
}

TEST_F(LibraryApi, EntitiesAndContextsShowInTheCurrentMode)
{
    const HSNMP_ENTITY lab = SnmpStrToEntity(session_, "lab");
    ASSERT_NE(lab, 0);
    char text[64];
    ASSERT_EQ(SnmpEntityToStr(lab, sizeof text, text), SNMPAPI_SUCCESS);
    EXPECT_STREQ(text, "lab");
    // The handle stays the same; only the mode at the time of the call decides whether the name or
    // the address and port from the database are shown.
    ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
    ASSERT_EQ(SnmpEntityToStr(lab, sizeof text, text), SNMPAPI_SUCCESS);
    EXPECT_STREQ(text, "127.0.0.1:1161");
    // Translated mode must be back before the context is made, as "Public" is a database name that
    // stands for the community "public".
    ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_TRANSLATED), SNMPAPI_SUCCESS);
    // A mode that does not exist is refused and leaves the translated mode in force, which the
    // lookup below relies on.
    EXPECT_EQ(SnmpSetTranslateMode(7), SNMPAPI_FAILURE);

    char name[] = "Public";
    // Octets carry their own length: 6 is the text without its terminating zero.
    smiOCTETS octets{6, reinterpret_cast<smiLPBYTE>(name)};
    const HSNMP_CONTEXT context = SnmpStrToContext(session_, &octets);
    ASSERT_NE(context, 0);
    ASSERT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
    smiOCTETS community{};
    ASSERT_EQ(SnmpContextToStr(context, &community), SNMPAPI_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(community.ptr), community.len), "public");
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);

    KvWSnmpStatus status{};
    ASSERT_EQ(KVWSNMPGETSTATUS(&status), SNMPAPI_SUCCESS);
    // One entity and one context were made in this test, and the session still holds both.
    EXPECT_EQ(status.entities.used, 1);
    EXPECT_EQ(status.contexts.used, 1);
    EXPECT_GE(status.entities.allocated, status.entities.used);
    // Closing releases what the session made, so the entity handle is dead and the counts fall to
    // zero. The fixture later closes this session again and ignores the result.
    EXPECT_EQ(SnmpClose(session_), SNMPAPI_SUCCESS);
    EXPECT_EQ(SnmpFreeEntity(lab), SNMPAPI_FAILURE) << "closing the session released it";
    ASSERT_EQ(KVWSNMPGETSTATUS(&status), SNMPAPI_SUCCESS);
    EXPECT_EQ(status.entities.used, 0);
    EXPECT_EQ(status.sessions.used, 0);
}

TEST_F(LibraryApi, SectionListsComeFromTheDatabase)
{
    // The count starts at 99 so that the call has to set it. The section is found although the
    // database spells it "Entities".
    SectionList list{99, nullptr};
    ASSERT_EQ(KVWSNMPGETSECTION("entities", &list), SNMPAPI_SUCCESS);
    ASSERT_EQ(list.count, 1u);
    EXPECT_STREQ(list.names[0], "lab");
    // An unknown section is no error: the call succeeds with an empty list.
    ASSERT_EQ(KVWSNMPGETSECTION("No Such Section", &list), SNMPAPI_SUCCESS);
    EXPECT_EQ(list.count, 0u);
}
