// Splitting of "MIB Variables" values as the get and set tools read them.
#include "database/mib_variable_entry.h"

#include <gtest/gtest.h>

namespace {

using kv::database::MibVariableEntry;

TEST(MibVariableEntryTest, FieldsTypeAndAccess)
{
    struct Case {
        const char *value;
        // Equal to oid in every row: mibObjectIdentifier and MibVariableEntry::parse are called
        // separately, and both have to skip leading commas and stop at the next one.
        const char *getOid; // what get, poll and walk request
        const char *oid, *type, *access;
        // Type names match without regard to case. A name that is not known, such as "ip", or an
        // empty one gives SNMP_SYNTAX_NULL.
        smiUINT32 syntax;
        // True only when the access field is exactly "rw" in either case: "rw " with its blank is
        // not writable. The syntax plays no part, so "ip,rw" is writable with SNMP_SYNTAX_NULL.
        bool writable;
    };
    // In ",,1.3.6.1.4.1.9,Int,rW,extra" the leading commas give no field, so the identifier comes
    // first, then type and access, and the fourth field is dropped.
    const Case cases[] = {
        {"1.3.6.1.2.1.1.4.0,ds,rw", "1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.4.0", "ds", "rw", SNMP_SYNTAX_OCTETS, true},
        {"1.3.6.1.2.1.1.5.0,DS,RW", "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0", "DS", "RW", SNMP_SYNTAX_OCTETS, true},
        // the run of commas is one separator: "rw" becomes the type, no access field
        {"1.3.6.1.2.1.1.5.0,,rw", "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0", "rw", "", SNMP_SYNTAX_NULL, false},
        {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.1.0", "", "", SNMP_SYNTAX_NULL, false},
        {"1.3.6.1.2.1.1.1.0,ds,r", "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.1.0", "ds", "r", SNMP_SYNTAX_OCTETS, false},
        {"1.3.6.1.2.1.1.1.0,ds", "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.1.0", "ds", "", SNMP_SYNTAX_OCTETS, false},
        {",,1.3.6.1.4.1.9,Int,rW,extra", "1.3.6.1.4.1.9", "1.3.6.1.4.1.9", "Int", "rW", SNMP_SYNTAX_INT, true},
        {"1.3.6.1.2.1.1.2.0,oid,rw", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.2.0", "oid", "rw", SNMP_SYNTAX_OID, true},
        {"1.3.6.1.2.1.2.2.1.10.1,c32,ro", "1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.10.1", "c32", "ro",
         SNMP_SYNTAX_CNTR32, false},
        {"1.3.6.1.2.1.1.3.0,TT,rw,", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.3.0", "TT", "rw", SNMP_SYNTAX_TIMETICKS, true},
        {"1.3.6.1.2.1.4.20.1.1,ip,rw", "1.3.6.1.2.1.4.20.1.1", "1.3.6.1.2.1.4.20.1.1", "ip", "rw", SNMP_SYNTAX_NULL, true},
        {"1.3.6.1.2.1.1.6.0,os,rw ", "1.3.6.1.2.1.1.6.0", "1.3.6.1.2.1.1.6.0", "os", "rw ", SNMP_SYNTAX_OCTETS, false},
        {"", "", "", "", "", SNMP_SYNTAX_NULL, false},
        {",,,", "", "", "", "", SNMP_SYNTAX_NULL, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(kv::database::mibObjectIdentifier(c.value), c.getOid);
        const MibVariableEntry entry = MibVariableEntry::parse(c.value);
        EXPECT_EQ(entry.oid, c.oid);
        EXPECT_EQ(entry.type, c.type);
        EXPECT_EQ(entry.access, c.access);
        EXPECT_EQ(entry.syntax(), c.syntax);
        EXPECT_EQ(entry.writable(), c.writable);
    }
}

TEST(MibVariableEntryTest, SplitKeepsFurtherFields)
{
    // Leading, doubled and trailing commas yield no empty strings, so a field's index counts only
    // the fields that hold text.
    EXPECT_EQ(kv::database::splitMibFields(",a,,b,,,c,"), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
