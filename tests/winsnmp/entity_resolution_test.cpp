#include "platform/winsnmp/entities.h"

#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kv::winsnmp;
using kv::snmp::Version;

TEST(EntityEntry, FieldsAndDefaults)
{
    struct Case {
        const char *value;
        const char *address;
        bool hostName;
        std::optional<std::uint16_t> port;
        smiTIMETICKS timeout;
        smiUINT32 retries;
        Version version;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", false, std::nullopt, 500, 0, Version::V1},
        {"127.0.0.1,16161,350,0,v1", "127.0.0.1", false, 16161, 350, 0, Version::V1},
        {" 10.1.2.3 , 1161 , , 2 , V2C ", "10.1.2.3", false, 1161, 500, 2, Version::V2c},
        {"10.1.2.3,,,,v2c", "10.1.2.3", false, std::nullopt, 500, 0, Version::V2c},
        {"127.0.0.1,16161,300,1,V3", "127.0.0.1", false, 16161, 300, 1, Version::V3},
        // IPv6, bare or in brackets, written in RFC 5952's form; a zone of an interface there is.
        {"2001:DB8:0:0:0:0:0:7,16161", "2001:db8::7", false, 16161, 500, 0, Version::V1},
        {"[2001:db8::7],,,,v2c", "2001:db8::7", false, std::nullopt, 500, 0, Version::V2c},
        {"fe80::1%lo,161", "fe80::1%lo", false, 161, 500, 0, Version::V1},
        {"::ffff:10.1.2.3", "::ffff:10.1.2.3", false, std::nullopt, 500, 0, Version::V1},
        // A host name is kept, to be resolved when a request is sent.
        {"localhost,161", "localhost", true, 161, 500, 0, Version::V1},
        {"lab-router.example", "lab-router.example", true, std::nullopt, 500, 0, Version::V1},
    };
    for (const auto &c : cases) {
        const auto spec = parseEntityEntry(c.value);
        ASSERT_TRUE(spec) << c.value;
        EXPECT_EQ(spec->address, c.address) << c.value;
        EXPECT_EQ(spec->hostName, c.hostName) << c.value;
        EXPECT_EQ(spec->port, c.port) << c.value;
        EXPECT_EQ(spec->timeout, c.timeout) << c.value;
        EXPECT_EQ(spec->retries, c.retries) << c.value;
        EXPECT_EQ(spec->version, c.version) << c.value;
    }
}

TEST(EntityEntry, MalformedFieldsAreRefused)
{
    for (const char *value : {"", ",161", "127.0.0.1,0", "127.0.0.1,65536", "127.0.0.1,x", "127.0.0.1,161,-5",
                              "127.0.0.1,161,500,0,v4", "127.0.0.1,161,500,0,v1,extra", "bad..host",
                              "-lead.example", "host_name", "2001:db8::7::1", "[2001:db8::7", "[10.1.2.3]",
                              "fe80::1%no-such-interface", "fe80::1%", "fe80::1%0",
                              "fe80::1%4294967295", "1.2.3", "1.2.3.256"})
        EXPECT_FALSE(parseEntityEntry(value)) << value;
}

TEST(EntityAddress, UntranslatedForms)
{
    // The text has no place for a version, so the caller supplies it. addressText gives back the
    // form that was read, with a port only if one was set.
    const auto plain = parseAddressText("192.0.2.7", Version::V2c);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->address, "192.0.2.7");
    EXPECT_FALSE(plain->port);
    EXPECT_EQ(plain->version, Version::V2c);
    EXPECT_EQ(addressText(*plain), "192.0.2.7");
    const auto withPort = parseAddressText("192.0.2.7:1162", Version::V1);
    ASSERT_TRUE(withPort);
    EXPECT_EQ(withPort->port, 1162);
    EXPECT_EQ(addressText(*withPort), "192.0.2.7:1162");
    // Unlike a database entry, this form takes no host names, and a colon must be followed by a
    // valid port.
    for (const char *text : {"", "192.0.2", "192.0.2.256", "192.0.2.7:", "192.0.2.7:0", "host:161", "1.2.3.4.5"})
        EXPECT_FALSE(parseAddressText(text, Version::V1)) << text;
}

// The address forms of both families, and host names where they are allowed, read and written
// back: IPv4 as given, IPv6 in RFC 5952's form, in brackets only when a port follows.
TEST(EntityAddress, FormsOfBothFamiliesAndHostNames)
{
    const struct {
        const char *text;
        bool hostNames;
        const char *address; // null: refused
        std::optional<std::uint16_t> port;
        const char *written;
    } cases[] = {
        {"2001:DB8::0:7", false, "2001:db8::7", std::nullopt, "2001:db8::7"},
        {"[2001:db8::7]", false, "2001:db8::7", std::nullopt, "2001:db8::7"},
        {"[2001:db8::7]:16200", false, "2001:db8::7", 16200, "[2001:db8::7]:16200"},
        {"[fe80::1%lo]:162", false, "fe80::1%lo", 162, "[fe80::1%lo]:162"},
        {"::1", false, "::1", std::nullopt, "::1"},
        {"lab-router:16200", true, "lab-router", 16200, "lab-router:16200"},
        {"ip6-localhost", true, "ip6-localhost", std::nullopt, "ip6-localhost"},
        {"lab-router", false, nullptr, std::nullopt, ""},
        {"2001:db8::7:1620", false, "2001:db8::7:1620", std::nullopt, "2001:db8::7:1620"}, // no port
        {"[2001:db8::7]16200", false, nullptr, std::nullopt, ""},
        {"[2001:db8::7]:", false, nullptr, std::nullopt, ""},
        {"[2001:db8::7]:65536", false, nullptr, std::nullopt, ""},
        {"[10.1.2.3]:162", false, nullptr, std::nullopt, ""},
        {"[lab-router]:162", true, nullptr, std::nullopt, ""},
        {"bad..host:162", true, nullptr, std::nullopt, ""},
        {"2001:db8::7::1", false, nullptr, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto spec = parseAddressText(c.text, Version::V1, c.hostNames);
        ASSERT_EQ(spec.has_value(), c.address != nullptr);
        if (!spec)
            continue;
        EXPECT_EQ(spec->address, c.address);
        EXPECT_EQ(spec->port, c.port);
        EXPECT_EQ(addressText(*spec), c.written);
    }
}

TEST(EntityAddress, PeersAndMappedAddresses)
{
    EXPECT_EQ(peerText("10.1.2.3", 161), "10.1.2.3:161");
    EXPECT_EQ(peerText("2001:db8::7", 161), "[2001:db8::7]:161");
    EXPECT_EQ(unmappedAddress("::ffff:10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(unmappedAddress("::10.1.2.3"), "::10.1.2.3");
    EXPECT_EQ(unmappedAddress("2001:db8::7"), "2001:db8::7");
    // What a reply is compared by: the address as the hub's frames give it back.
    EXPECT_EQ(wireAddress("010.001.002.003"), "10.1.2.3");
    EXPECT_EQ(wireAddress("::ffff:10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(wireAddress("2001:db8::7"), "2001:db8::7");
    for (const auto &text : {"10.1.2.3", "2001:db8::7", "fe80::1%lo", "::ffff:10.1.2.3"}) {
        const auto bytes = ipBytes(text);
        ASSERT_TRUE(bytes) << text;
        EXPECT_EQ(ipBytesText(*bytes), text);
    }
    EXPECT_FALSE(ipBytes("lab-router"));
}

TEST(EntityAddress, DottedAddressCheck)
{
    struct Case {
        const char *text;
        bool dotted;
    };
    // Each part has one to three digits and a value up to 255. Leading zeros count as digits: 010
    // passes, while 0010 fails although its value is small. Blanks are not trimmed, so a trailing
    // one is refused.
    for (const Case c : {Case{"0.0.0.0", true}, Case{"255.255.255.255", true}, Case{"127.0.0.1", true},
                         Case{"010.1.1.1", true}, Case{"1.2.3.256", false}, Case{"1.2.3.1000", false},
                         Case{"1.2.3.0010", false}, Case{"1..2.3", false}, Case{".1.2.3", false},
                         Case{"1.2.3.", false}, Case{"1.2.3", false}, Case{"1.2.3.4.5", false},
                         Case{"1.2.3.-4", false}, Case{"1.2.3.4 ", false}, Case{"a.b.c.d", false}, Case{"", false}})
        EXPECT_EQ(isDottedAddress(c.text), c.dotted) << c.text;
}

class DatabaseResolution : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable belongs to the whole process and replaces any value already set; TearDown
        // removes it before dirs_ is destroyed, so later tests are not pointed at this directory.
        setenv("KV_WINDIR", dirs_.windir().c_str(), 1);
        // Beside two complete entries there is one with an empty value and one whose port is no
        // number, for the fallback and the refusal below.
        dirs_.writeWinFile("KV_WSNMP.INI", "[Entities]\n"
                                           "lab-agent=127.0.0.1,16161,350,0,v1\n"
                                           "v2-agent=127.0.0.2,,,3,v2c\n"
                                           "10.9.8.7=\n"
                                           "broken=127.0.0.1,port\n"
                                           "[Contexts]\n"
                                           "Public=public\n"
                                           "private=\n"
                                           "[Transport]\n"
                                           "HostAddress=127.0.0.1\n");
    }
    void TearDown() override { unsetenv("KV_WINDIR"); }

    kvtest::TestDirs dirs_;
};

TEST_F(DatabaseResolution, TranslatedEntityNames)
{
    const auto lab = resolveEntity("lab-agent", SNMPAPI_TRANSLATED);
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->name, "lab-agent");
    EXPECT_EQ(lab->spec.port, 16161);
    EXPECT_EQ(lab->spec.timeout, 350u);

    const auto v2 = resolveEntity("v2-agent", SNMPAPI_TRANSLATED);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->spec.version, Version::V2c);
    EXPECT_EQ(v2->spec.retries, 3u);

    // With an empty value the name itself is read as the address.
    const auto emptyValue = resolveEntity("10.9.8.7", SNMPAPI_TRANSLATED);
    ASSERT_TRUE(emptyValue);
    EXPECT_EQ(emptyValue->spec.address, "10.9.8.7");

    const auto unlisted = resolveEntity("192.0.2.1:1161", SNMPAPI_TRANSLATED);
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(unlisted->spec.address, "192.0.2.1");
    EXPECT_EQ(unlisted->spec.port, 1161);
    // An address that is not listed still resolves, but has no database name to report.
    EXPECT_TRUE(unlisted->name.empty());

    // The unknown name is neither listed nor an address. The broken one is listed, and its
    // malformed value is refused without trying anything else.
    for (const char *text : {"", "unknown-agent", "broken"})
        EXPECT_FALSE(resolveEntity(text, SNMPAPI_TRANSLATED)) << text;
}

TEST_F(DatabaseResolution, MyAppIsTheManagerStationInEveryMode)
{
    // This name is recognised even in the modes that otherwise accept addresses only, and the
    // expected address is the HostAddress given under [Transport].
    for (const smiUINT32 mode : {SNMPAPI_TRANSLATED, SNMPAPI_UNTRANSLATED_V1, SNMPAPI_UNTRANSLATED_V2}) {
        const auto local = resolveEntity("MyApp", mode);
        ASSERT_TRUE(local);
        EXPECT_TRUE(local->local);
        EXPECT_EQ(local->spec.address, "127.0.0.1");
    }
}

TEST_F(DatabaseResolution, UntranslatedModesTakeAddressesAndHostNamesNotTheDatabase)
{
    const auto v1 = resolveEntity("127.0.0.1", SNMPAPI_UNTRANSLATED_V1);
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->spec.version, Version::V1);
    const auto v2 = resolveEntity("127.0.0.1:1161", SNMPAPI_UNTRANSLATED_V2);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->spec.version, Version::V2c);
    // A name is a host name there, not the database's entry of that name.
    const auto named = resolveEntity("lab-agent", SNMPAPI_UNTRANSLATED_V1);
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->spec.hostName);
    EXPECT_FALSE(named->spec.port);
    EXPECT_FALSE(resolveEntity("lab agent", SNMPAPI_UNTRANSLATED_V1));
    // In translated mode a name the database does not list is taken only as an address.
    EXPECT_FALSE(resolveEntity("unlisted-agent", SNMPAPI_TRANSLATED));
}

TEST_F(DatabaseResolution, ContextsAreCommunities)
{
    // Communities are octets, not text, so the expected strings are turned into bytes before they
    // are compared.
    const auto bytes = [](const std::string &text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    struct Case {
        smiUINT32 mode;
        const char *text;
        const char *community;
    };
    const Case cases[] = {
        {SNMPAPI_TRANSLATED, "Public", "public"},
        {SNMPAPI_TRANSLATED, "private", "private"},     // empty value: the name
        {SNMPAPI_TRANSLATED, "secret42", "secret42"},   // not listed: the name
        {SNMPAPI_UNTRANSLATED_V1, "Public", "Public"},  // octets as given
    };
    for (const auto &c : cases) {
        const auto context = resolveContext(bytes(c.text), c.mode);
        ASSERT_TRUE(context) << c.text;
        EXPECT_EQ(context->community, bytes(c.community)) << c.text;
    }
    // An empty context is refused in both kinds of mode; it does not become an empty community.
    EXPECT_FALSE(resolveContext({}, SNMPAPI_TRANSLATED));
    EXPECT_FALSE(resolveContext({}, SNMPAPI_UNTRANSLATED_V1));
}
