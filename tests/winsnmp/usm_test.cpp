// The User-based Security Model: keys against the published vectors, messages protected at every
// level and opened again, and what a changed byte, a wrong key or another user makes of them.
#include "platform/winsnmp/usm.h"

#include "tests/ber/ber_test_support.h"

#include <gtest/gtest.h>

namespace {

namespace usm = kv::snmp::usm;
namespace v3 = kv::snmp::v3;
using kv::database::AuthProtocol;
using kv::database::PrivProtocol;
using kv::snmp::test::hex;

// The engine ID that the expected localized keys below belong to. The helpers of the message tests
// use it as well, so the keys from userAt() and the engine named by header() agree.
const std::vector<std::uint8_t> kVectorEngine = hex("00 00 00 00 00 00 00 00 00 00 00 02");

// MD5 and SHA-1 are compared with known keys in both steps, from password to master key and from
// master key to localized key.
TEST(UsmKeyTest, PasswordToKeyAndLocalizationMatchThePublishedVectors)
{
    struct Case {
        AuthProtocol protocol;
        const char *masterKey;
        const char *localizedKey;
    };
    const Case cases[] = {
        {AuthProtocol::Md5, "9f af 32 83 88 4e 92 83 4e bc 98 47 d8 ed d9 63",
         "52 6f 5e ed 9f cc e2 6f 89 64 c2 93 07 87 d8 2b"},
        {AuthProtocol::Sha1, "9f b5 cc 03 81 49 7b 37 93 52 89 39 ff 78 8d 5d 79 14 52 11",
         "66 95 fe bc 92 88 e3 62 82 23 5f c7 15 1f 12 84 97 b3 8f 3f"},
    };
    for (const Case &c : cases) {
        const auto master = usm::passwordToKey(c.protocol, "maplesyrup");
        EXPECT_EQ(master, hex(c.masterKey));
        // The computed master key goes in, not the one from the table, so a fault in the first
        // step shows in both expectations.
        EXPECT_EQ(usm::localizeKey(c.protocol, master, kVectorEngine), hex(c.localizedKey));
    }
    // The table holds no keys for these protocols, so only two properties are checked: the master
    // key is as long as the digest, and localizing it changes it.
    for (AuthProtocol protocol : {AuthProtocol::Sha224, AuthProtocol::Sha256, AuthProtocol::Sha384, AuthProtocol::Sha512}) {
        const auto master = usm::passwordToKey(protocol, "maplesyrup");
        EXPECT_EQ(master.size(), usm::digestLength(protocol));
        EXPECT_NE(usm::localizeKey(protocol, master, kVectorEngine), master);
    }
}

// A localized key shorter than the cipher's is extended with the digest of all of it so far.
TEST(UsmKeyTest, ShortKeysExtendedByTheirOwnDigest)
{
    // An MD5 key has 16 bytes, half of what AES-256 takes, so cipherKey has to extend it.
    const auto kul = usm::localizeKey(AuthProtocol::Md5, usm::passwordToKey(AuthProtocol::Md5, "maplesyrup"),
                                      kVectorEngine);
    const auto key = usm::cipherKey(AuthProtocol::Md5, PrivProtocol::Aes256, kul);
    // An assertion that stops the test, because the iterators below reach up to byte 32.
    ASSERT_EQ(key.size(), 32u);
    // H(kul), spelt as a localization of an empty master key to the engine ID kul.
    const auto digest = usm::localizeKey(AuthProtocol::Md5, {}, kul);
    // 16 bytes of kul and 16 of its digest make the 32, so one round of extension is enough here.
    EXPECT_EQ(std::vector<std::uint8_t>(key.begin(), key.begin() + 16), kul);
    EXPECT_EQ(std::vector<std::uint8_t>(key.begin() + 16, key.end()), digest);
    // AES-192 takes 24 bytes: the 16 of kul and the first 8 of the digest, a prefix of the AES-256
    // key.
    EXPECT_EQ(usm::cipherKey(AuthProtocol::Md5, PrivProtocol::Aes192, kul),
              std::vector<std::uint8_t>(key.begin(), key.begin() + 24));
    // The opposite case: a 32-byte key is longer than the 16 bytes AES-128 takes and is cut, with
    // no digest added.
    EXPECT_EQ(usm::cipherKey(AuthProtocol::Sha256, PrivProtocol::Aes128, std::vector<std::uint8_t>(32, 7)),
              std::vector<std::uint8_t>(16, 7));
}

// One security level to run the message tests at; the name goes into the trace of a failing case.
struct Level {
    const char *name;
    AuthProtocol auth;
    PrivProtocol priv;
};

// The entry without authentication must stay first, since the refusal test takes kLevels[0] as its
// user without keys. The last entry pairs the 20-byte SHA-1 key with a cipher that takes 32 bytes,
// so an extended key goes through a whole message too.
const Level kLevels[] = {
    {"noAuthNoPriv", AuthProtocol::None, PrivProtocol::None},
    {"MD5", AuthProtocol::Md5, PrivProtocol::None},
    {"SHA", AuthProtocol::Sha1, PrivProtocol::None},
    {"SHA-224/AES", AuthProtocol::Sha224, PrivProtocol::Aes128},
    {"SHA-256/AES", AuthProtocol::Sha256, PrivProtocol::Aes128},
    {"SHA-384/AES-192", AuthProtocol::Sha384, PrivProtocol::Aes192},
    {"SHA-512/AES-256", AuthProtocol::Sha512, PrivProtocol::Aes256},
    {"MD5/DES", AuthProtocol::Md5, PrivProtocol::Des},
    {"SHA/AES-256", AuthProtocol::Sha1, PrivProtocol::Aes256},
};

// Makes a user ready for protect() and unprotect(). The security name is fixed, so two users made
// with different passphrases differ in their keys alone, and a refusal can be put down to one
// cause.
usm::LocalizedUser userAt(const Level &level, const char *authPassphrase = "auth-passphrase",
                          const char *privPassphrase = "priv-passphrase")
{
    kv::database::UserEntry entry;
    entry.securityName = "operator";
    entry.auth = level.auth;
    entry.authPassphrase = authPassphrase;
    entry.priv = level.priv;
    entry.privPassphrase = privPassphrase;
    std::string reason;
    // Two steps: userKeys works from the entry and knows no engine, then localize binds the result
    // to one engine ID. Each explains a failure in reason.
    const auto keys = usm::userKeys(entry, reason);
    EXPECT_TRUE(keys) << reason;
    const auto user = usm::localize(*keys, kVectorEngine, reason);
    EXPECT_TRUE(user) << reason;
    return *user;
}

// The header before protection. It has neither a user name nor the bits of the security level: the
// tests expect protect() to add both from the user.
v3::Message header()
{
    v3::Message message;
    message.msgId = 4242;
    message.flags = v3::kFlagReportable;
    message.security.engineId = kVectorEngine;
    message.security.boots = 3;
    message.security.time = 12345;
    return message;
}

// Built afresh on each call, so the PDU that comes out of unprotect() can be compared with an
// untouched one.
v3::ScopedPdu scopedGet()
{
    v3::ScopedPdu scoped;
    scoped.contextEngineId = kVectorEngine;
    scoped.contextName = {'l', 'a', 'b'};
    scoped.pdu.type = kv::snmp::pdu_type::Get;
    scoped.pdu.requestId = 4242;
    kv::snmp::VarBind binding;
    binding.name = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    scoped.pdu.bindings.push_back(binding);
    return scoped;
}

// Each level goes the whole way: protect() encodes, decode() reads the outer message without keys,
// and unprotect() checks and opens the scoped PDU.
TEST(UsmMessageTest, EveryLevelProtectedAndOpenedAgain)
{
    for (const Level &level : kLevels) {
        SCOPED_TRACE(level.name);
        const usm::LocalizedUser user = userAt(level);
        const auto bytes = usm::protect(header(), scopedGet(), &user, 0x0102030405060708ull);
        ASSERT_FALSE(bytes.empty());
        const v3::Decoded decoded = v3::decode(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded.message) << kv::snmp::decodeErrorName(decoded.error);
        // header() sets the reportable flag alone; the rest must match the level of the user.
        EXPECT_EQ(decoded.message->flags, v3::kFlagReportable | user.levelFlags());
        EXPECT_EQ(decoded.message->msgId, 4242);
        EXPECT_EQ(decoded.message->security.userName, user.userName);
        EXPECT_EQ(v3::peekMsgId(bytes.data(), bytes.size()), 4242);
        // Privacy hides the PDU: the variable's name is not in the clear.
        const std::vector<std::uint8_t> name = hex("2b 06 01 02 01 01 05 00");
        // These are the encoded arcs of the name in scopedGet(). The first two share a byte, 1 *
        // 40 + 3 = 43 = 2b, and the others are below 128 and take one byte each.
        const bool inClear = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) != bytes.end();
        // Without privacy the name has to be found, which also shows that the search works where
        // it must find nothing.
        EXPECT_EQ(inClear, level.priv == PrivProtocol::None);
        v3::ScopedPdu opened;
        // The raw bytes go in beside the decoded message because the digest is computed over the
        // encoded form.
        ASSERT_EQ(usm::unprotect(decoded, bytes.data(), bytes.size(), &user, opened), usm::Check::Ok);
        EXPECT_EQ(opened, scopedGet());
    }
}

TEST(UsmMessageTest, ChangedBytesWrongKeysAndOtherUsersAreRefused)
{
    for (const Level &level : kLevels) {
        // Without authentication there is no digest, so a changed byte would not be noticed and
        // the results expected below would not apply.
        if (level.auth == AuthProtocol::None)
            continue;
        SCOPED_TRACE(level.name);
        const usm::LocalizedUser user = userAt(level);
        const auto bytes = usm::protect(header(), scopedGet(), &user, 99);
        const v3::Decoded decoded = v3::decode(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded.message);
        v3::ScopedPdu opened;

        // Every byte after the header is covered by the digest.
        for (std::size_t i = bytes.size() - 1; i > bytes.size() - 8; --i) {
            // A fresh copy each round, so exactly one bit differs from the good message. The loop
            // covers the last seven bytes: of 100 bytes, those at 99 down to 93.
            auto changed = bytes;
            changed[i] ^= 0x01;
            const v3::Decoded again = v3::decode(changed.data(), changed.size());
            // A flipped bit may already break the encoding. That is a refusal too, so unprotect()
            // is asked only about what still decodes.
            if (again.message) {
                EXPECT_NE(usm::unprotect(again, changed.data(), changed.size(), &user, opened), usm::Check::Ok);
            }
        }
        const usm::LocalizedUser otherAuth = userAt(level, "other-auth-passphrase");
        EXPECT_EQ(usm::unprotect(decoded, bytes.data(), bytes.size(), &otherAuth, opened), usm::Check::WrongDigest);
        if (level.priv != PrivProtocol::None) {
            // The authentication passphrase is the right one, so the digest matches and the wrong
            // privacy key is first noticed when the PDU is decrypted.
            const usm::LocalizedUser otherPriv = userAt(level, "auth-passphrase", "other-priv-passphrase");
            EXPECT_EQ(usm::unprotect(decoded, bytes.data(), bytes.size(), &otherPriv, opened),
                      usm::Check::DecryptionError);
        }
        // The copy keeps the right keys, so nothing but the name can lead to WrongUser.
        usm::LocalizedUser renamed = user;
        renamed.userName = {'s', 'o', 'm', 'e', 'o', 'n', 'e'};
        EXPECT_EQ(usm::unprotect(decoded, bytes.data(), bytes.size(), &renamed, opened), usm::Check::WrongUser);
        EXPECT_EQ(usm::unprotect(decoded, bytes.data(), bytes.size(), nullptr, opened), usm::Check::NoKeys);
        const usm::LocalizedUser plain = userAt(kLevels[0]);
        usm::LocalizedUser plainSameName = plain;
        // The names are made equal so that the missing keys decide the result, not the name.
        plainSameName.userName = user.userName;
        EXPECT_EQ(usm::unprotect(decoded, bytes.data(), bytes.size(), &plainSameName, opened), usm::Check::NoKeys);
    }
}

// An engine reports a failure by naming the counter it raised, and reportCause turns that name
// into a cause.
TEST(UsmMessageTest, ReportCausesByTheirCounter)
{
    struct Case {
        std::vector<std::uint32_t> counter;
        usm::ReportCause cause;
    };
    // The last row is the unknown user name counter without its final instance number 0: the whole
    // name has to match, a prefix is not enough.
    const Case cases[] = {
        {{1, 3, 6, 1, 6, 3, 15, 1, 1, 1, 0}, usm::ReportCause::UnsupportedSecurityLevel},
        {{1, 3, 6, 1, 6, 3, 15, 1, 1, 2, 0}, usm::ReportCause::NotInTimeWindow},
        {{1, 3, 6, 1, 6, 3, 15, 1, 1, 3, 0}, usm::ReportCause::UnknownUserName},
        {{1, 3, 6, 1, 6, 3, 15, 1, 1, 4, 0}, usm::ReportCause::UnknownEngineId},
        {{1, 3, 6, 1, 6, 3, 15, 1, 1, 5, 0}, usm::ReportCause::WrongDigest},
        {{1, 3, 6, 1, 6, 3, 15, 1, 1, 6, 0}, usm::ReportCause::DecryptionError},
        {{1, 3, 6, 1, 6, 3, 12, 1, 5, 0}, usm::ReportCause::UnknownContext},
        {{1, 3, 6, 1, 6, 3, 11, 2, 1, 3, 0}, usm::ReportCause::Other},
        {{1, 3, 6, 1, 6, 3, 15, 1, 1, 3}, usm::ReportCause::Other},
    };
    for (const Case &c : cases) {
        kv::snmp::Pdu report;
        report.type = kv::snmp::pdu_type::Report;
        // The value stays empty, since the cause is read from the name of the binding.
        report.bindings.push_back({c.counter, {}});
        EXPECT_EQ(usm::reportCause(report), c.cause);
    }
    // A PDU with no bindings has no counter to look at and must still give an answer.
    EXPECT_EQ(usm::reportCause(kv::snmp::Pdu{}), usm::ReportCause::Other);
}

} // namespace
