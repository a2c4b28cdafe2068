// "Users" values: the fields and security levels they give, and every refusal in words.
#include "database/user_entry.h"

#include <gtest/gtest.h>

namespace {

using kv::database::AuthProtocol;
using kv::database::PrivProtocol;
using kv::database::UserEntry;

TEST(UserEntryTest, FieldsTrimmedAndProtocolsWithoutRegardToCase)
{
    struct Case {
        const char *value;
        const char *name;
        AuthProtocol auth;
        const char *authPassphrase;
        PrivProtocol priv;
        const char *privPassphrase;
    };
    const Case cases[] = {
        {"alice", "alice", AuthProtocol::None, "", PrivProtocol::None, ""},
        {" alice ,", "alice", AuthProtocol::None, "", PrivProtocol::None, ""},
        {"bob,sha,bob-secret", "bob", AuthProtocol::Sha1, "bob-secret", PrivProtocol::None, ""},
        {"bob, MD5 , with blanks inside ,,", "bob", AuthProtocol::Md5, "with blanks inside", PrivProtocol::None, ""},
        {"carol,SHA-256,carol-auth,aes,carol-priv", "carol", AuthProtocol::Sha256, "carol-auth", PrivProtocol::Aes128,
         "carol-priv"},
        {"d,sha-224,12345678,DES,87654321", "d", AuthProtocol::Sha224, "12345678", PrivProtocol::Des, "87654321"},
        {"e,Sha-384,12345678,aes-192,87654321", "e", AuthProtocol::Sha384, "12345678", PrivProtocol::Aes192,
         "87654321"},
        {"f,SHA-512,12345678,AES-256,87654321", "f", AuthProtocol::Sha512, "12345678", PrivProtocol::Aes256,
         "87654321"},
        {"12345678901234567890123456789012", "12345678901234567890123456789012", AuthProtocol::None, "",
         PrivProtocol::None, ""},
        // The spellings of agents' createUser lines and the common tools' options.
        {"g,SHA1,12345678,AES128,87654321", "g", AuthProtocol::Sha1, "12345678", PrivProtocol::Aes128, "87654321"},
        {"g,sha-1,12345678,aes-128,87654321", "g", AuthProtocol::Sha1, "12345678", PrivProtocol::Aes128, "87654321"},
        {"g,SHA224,12345678,AES192,87654321", "g", AuthProtocol::Sha224, "12345678", PrivProtocol::Aes192, "87654321"},
        {"g,sha256,12345678,aes256,87654321", "g", AuthProtocol::Sha256, "12345678", PrivProtocol::Aes256, "87654321"},
        {"g,SHA384,12345678", "g", AuthProtocol::Sha384, "12345678", PrivProtocol::None, ""},
        {"g,Sha512,12345678", "g", AuthProtocol::Sha512, "12345678", PrivProtocol::None, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = kv::database::parseUserEntry(c.value);
        ASSERT_TRUE(std::holds_alternative<UserEntry>(parsed)) << std::get<std::string>(parsed);
        const UserEntry &user = std::get<UserEntry>(parsed);
        EXPECT_EQ(user.securityName, c.name);
        EXPECT_EQ(user.auth, c.auth);
        EXPECT_EQ(user.authPassphrase, c.authPassphrase);
        EXPECT_EQ(user.priv, c.priv);
        EXPECT_EQ(user.privPassphrase, c.privPassphrase);
    }
}

// Every refusal says what is wrong and never repeats a passphrase.
TEST(UserEntryTest, BadEntriesRefusedInWords)
{
    struct Case {
        const char *value;
        const char *reason;
    };
    const Case cases[] = {
        {"", "no security name"},
        {",SHA,secret-one", "no security name"},
        {"123456789012345678901234567890123", "the security name is longer than 32 characters"},
        {"u,SHA-2,secret-one", "unknown authentication protocol \"SHA-2\""},
        {"u,SHA,Pw4xq", "the authentication passphrase is shorter than 8 characters"},
        {"u,SHA", "the authentication passphrase is shorter than 8 characters"},
        {"u,SHA,secret-one,AES-512,secret-two", "unknown privacy protocol \"AES-512\""},
        {"u,SHA,secret-one,AES,secret-two,engine=0x8000", "the engine ID is not 0x and 5 to 32 bytes in hex"},
        {"u,SHA,secret-one,AES,secret-two,engine=8000000001", "the engine ID is not"},
        {"u,SHA,secret-one,AES,secret-two,engine=0x80000000g1", "the engine ID is not"},
        {"u,SHA,secret-one,AES,secret-two,engine=0x800000000", "the engine ID is not"},
        {"u,SHA,secret-one,AES,secret-two,engine=0x", "the engine ID is not"},
        {"u,SHA,secret-one,AES,1234567", "the privacy passphrase is shorter than 8 characters"},
        {"u,SHA,secret-one,AES", "the privacy passphrase is shorter than 8 characters"},
        {"u,,,DES,secret-two", "privacy without authentication"},
        {"u,,secret-one", "a passphrase without its protocol"},
        {"u,SHA,secret-one,,secret-two", "a privacy passphrase without its protocol"},
        {"u,SHA,secret,one,AES,secret-two", "more than five fields"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = kv::database::parseUserEntry(c.value);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        const std::string &reason = std::get<std::string>(parsed);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        for (const char *secret : {"secret-one", "secret-two", "Pw4xq", "1234567"})
            EXPECT_EQ(reason.find(secret), std::string::npos) << reason;
    }
}

// The sixth field ties the entry to one engine; without it the entry is for any.
TEST(UserEntryTest, EngineFieldNamesTheEngine)
{
    struct Case {
        const char *value;
        std::vector<std::uint8_t> engine;
        const char *privPassphrase;
    };
    const Case cases[] = {
        {"h,SHA,12345678,AES,87654321,engine=0x80001F8804AbCd", {0x80, 0x00, 0x1F, 0x88, 0x04, 0xAB, 0xCD}, "87654321"},
        {"h,,,,,ENGINE=0X8000000001", {0x80, 0x00, 0x00, 0x00, 0x01}, ""},
        {"h,SHA,12345678,AES,87654321", {}, "87654321"},
        // Only the sixth field is an engine: a passphrase may read "engine=...".
        {"h,SHA,12345678,AES,engine=0x8000000001", {}, "engine=0x8000000001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = kv::database::parseUserEntry(c.value);
        ASSERT_TRUE(std::holds_alternative<UserEntry>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<UserEntry>(parsed).engineId, c.engine);
        EXPECT_EQ(std::get<UserEntry>(parsed).privPassphrase, c.privPassphrase);
    }
}

// A list shows a Users value with each given passphrase hidden, every other field as it is.
TEST(UserEntry, PassphrasesAreHiddenForShowing)
{
    const struct {
        const char *value;
        const char *shown;
    } cases[] = {
        {"opsha, SHA ,secret-one,AES,secret-two", "opsha, SHA ,********,AES,********"},
        {"opsha,SHA,secret-one", "opsha,SHA,********"},
        {"plain", "plain"},
        {"u,SHA, ,AES,", "u,SHA, ,AES,"},
        {"u,SHA,a,b,c,d", "u,SHA,********,b,********,d"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kv::database::withPassphrasesHidden(c.value), c.shown) << c.value;
}

} // namespace
