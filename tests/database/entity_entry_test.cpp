// The reading of an "Entities" value: what each unusable field is refused for, in the words the
// database editor shows.
#include "database/entity_entry.h"

#include <gtest/gtest.h>

namespace {

using kv::database::EntityEntryProblem;
using kv::database::EntitySpec;
using kv::database::readEntityEntry;

TEST(EntityEntryProblems, EachUnusableFieldIsNamedWithItsReason)
{
    const struct {
        const char *value;
        const char *field;
        const char *reason;
    } cases[] = {
        {"", "address", "none is given"},
        {" ,161", "address", "none is given"},
        {"127.0.0.1,0", "port", "\"0\" is no number from 1 to 65535"},
        {"127.0.0.1,65536", "port", "\"65536\" is no number from 1 to 65535"},
        {"127.0.0.1, 16x1 ", "port", "\"16x1\" is no number from 1 to 65535"},
        {"127.0.0.1,161,-5", "timeout", "\"-5\" is no number from 0 to 4294967295"},
        {"127.0.0.1,161,4294967296", "timeout", "\"4294967296\" is no number from 0 to 4294967295"},
        {"127.0.0.1,161,500,two", "retries", "\"two\" is no number from 0 to 4294967295"},
        {"127.0.0.1,161,500,0,v4", "version", "\"v4\" is none of v1, v2c and v3"},
        {"127.0.0.1,161,500,0,v1,", "value", "more than five fields (address, port, timeout, retries, version)"},
        {"bad..host,161", "address", "\"bad..host\" is no IPv4 or IPv6 address and no host name"},
        {"2001:db8::7::1", "address", "\"2001:db8::7::1\" is no IPv4 or IPv6 address and no host name"},
        {"[10.1.2.3]", "address", "\"[10.1.2.3]\" is no IPv4 or IPv6 address and no host name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const auto read = readEntityEntry(c.value);
        const auto *problem = std::get_if<EntityEntryProblem>(&read);
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(problem->field, c.field);
        EXPECT_EQ(problem->reason, c.reason);
    }
}

TEST(EntityEntryProblems, AUsableValueGivesItsFields)
{
    const auto read = readEntityEntry("localhost,16161,350,2,V2C");
    const auto *spec = std::get_if<EntitySpec>(&read);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->address, "localhost") << "a host name is resolved when a request is sent";
    EXPECT_TRUE(spec->hostName);
    EXPECT_EQ(spec->port, 16161);
    EXPECT_EQ(spec->timeout, 350u);
    EXPECT_EQ(spec->retries, 2u);
    EXPECT_EQ(spec->version, kv::snmp::Version::V2c);
}

} // namespace
