/*
 * Turns a passphrase into keys, and keys into message digests and encrypted scoped PDUs, through
 * OpenSSL's EVP interface. Key material flows one way: the passphrase is stretched to a master
 * key, that is bound to an engine ID, and for privacy the result is cut or extended to the
 * cipher's length before a cipher object is built from it. All of this draws on one lazily made
 * library context, which holds the fetched algorithms. Keyed contexts are set up once in the
 * constructors and restarted for each message. Failures come back as empty vectors, nullopt or
 * false, so callers must test each result.
 */
#include "platform/winsnmp/usm_crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <memory>

namespace kv::snmp::usm {

namespace {

constexpr std::size_t kExpandedPassphrase = 1048576; // one megabyte
// Of the 16 bytes taken for DES, these first 8 go to the cipher and the next 8 become the pre-IV.
constexpr std::size_t kDesKey = 8;
constexpr std::size_t kDesBlock = 8;
constexpr std::size_t kSaltLength = 8;

struct ProtocolNames {
    AuthProtocol protocol;
    const char *digest;
    std::size_t digestLength;
    std::size_t macLength;
};

// The names go both to EVP_MD_fetch and to the HMAC's digest parameter, so they must be ones that
// the loaded providers know. macLength is what travels in the message, not what the HMAC yields:
// SHA-256 makes 32 bytes, of which 24 are sent.
constexpr std::array<ProtocolNames, 6> kDigests = {{
    {.protocol = AuthProtocol::Md5, .digest = "MD5", .digestLength = 16, .macLength = 12},
    {.protocol = AuthProtocol::Sha1, .digest = "SHA1", .digestLength = 20, .macLength = 12},
    {.protocol = AuthProtocol::Sha224, .digest = "SHA2-224", .digestLength = 28, .macLength = 16},
    {.protocol = AuthProtocol::Sha256, .digest = "SHA2-256", .digestLength = 32, .macLength = 24},
    {.protocol = AuthProtocol::Sha384, .digest = "SHA2-384", .digestLength = 48, .macLength = 32},
    {.protocol = AuthProtocol::Sha512, .digest = "SHA2-512", .digestLength = 64, .macLength = 48},
}};

struct CipherNames {
    PrivProtocol protocol;
    const char *cipher;
    std::size_t keyLength; // what the cipher takes from the localized key
};

// keyLength is what cipherKey() must deliver and what PrivacyCipher insists on. For DES it is
// twice the cipher's own key, as the pre-IV comes along with it.
constexpr std::array<CipherNames, 4> kCiphers = {{
    {.protocol = PrivProtocol::Des, .cipher = "DES-CBC", .keyLength = 16},
    {.protocol = PrivProtocol::Aes128, .cipher = "AES-128-CFB", .keyLength = 16},
    {.protocol = PrivProtocol::Aes192, .cipher = "AES-192-CFB", .keyLength = 24},
    {.protocol = PrivProtocol::Aes256, .cipher = "AES-256-CFB", .keyLength = 32},
}};

const ProtocolNames *digestNames(AuthProtocol protocol)
{
    for (const auto &names : kDigests)
        if (names.protocol == protocol)
            return &names;
    return nullptr;
}

const CipherNames *cipherNames(PrivProtocol protocol)
{
    for (const auto &names : kCiphers)
        if (names.protocol == protocol)
            return &names;
    return nullptr;
}

// The kit's own library context: whatever the process's default OpenSSL configuration says,
// the default provider (digests, AES) and the legacy one (DES) are loaded here. The algorithms
// are fetched once; one that cannot be had stays null. A keyed context holds it until the
// context is freed, so that no context outlives the providers whatever the order of exit.
class Crypto {
public:
    static const std::shared_ptr<Crypto> &shared()
    {
        // Constructor and destructor are private, so make_shared and the default deleter cannot
        // reach them; the lambda can, being written inside the class. Construction happens at the
        // first call.
        static const std::shared_ptr<Crypto> crypto(new Crypto, [](Crypto *made) { delete made; });
        return crypto;
    }
    static Crypto &instance() { return *shared(); }

    const EVP_MD *digest(AuthProtocol protocol) const
    {
        // A value beyond the array gives null instead of reading past its end, and so does a slot
        // that the constructor did not fill.
        const auto index = static_cast<std::size_t>(protocol);
        return index < digests_.size() ? digests_[index] : nullptr;
    }
    const EVP_CIPHER *cipher(PrivProtocol protocol) const
    {
        const auto index = static_cast<std::size_t>(protocol);
        return index < ciphers_.size() ? ciphers_[index] : nullptr;
    }
    EVP_MAC *hmac() const { return hmac_; }

private:
    Crypto() : context_(OSSL_LIB_CTX_new())
    {
        // Without a library context nothing is loaded and each algorithm stays null, which the
        // callers see as unavailable.
        if (!context_)
            return;
        defaultProvider_ = OSSL_PROVIDER_load(context_, "default");
        // A missing legacy provider is not fatal: the DES fetch below then gives null, while the
        // digests and AES come from the default provider.
        legacyProvider_ = OSSL_PROVIDER_load(context_, "legacy");
        for (const auto &names : kDigests)
            digests_[static_cast<std::size_t>(names.protocol)] = EVP_MD_fetch(context_, names.digest, nullptr);
        // The enum's value is the index, and it is not checked here: a protocol added to either
        // table needs a value below the size of its array, or this writes outside it.
        for (const auto &names : kCiphers)
            ciphers_[static_cast<std::size_t>(names.protocol)] = EVP_CIPHER_fetch(context_, names.cipher, nullptr);
        hmac_ = EVP_MAC_fetch(context_, "HMAC", nullptr);
    }

    ~Crypto()
    {
        // The order matters: the algorithms belong to the providers and the providers to the
        // library context, so they are released in that sequence. The EVP free functions accept
        // null, so slots that were never filled need no test.
        for (EVP_MD *digest : digests_)
            EVP_MD_free(digest);
        for (EVP_CIPHER *cipher : ciphers_)
            EVP_CIPHER_free(cipher);
        EVP_MAC_free(hmac_);
        if (legacyProvider_)
            OSSL_PROVIDER_unload(legacyProvider_);
        if (defaultProvider_)
            OSSL_PROVIDER_unload(defaultProvider_);
        OSSL_LIB_CTX_free(context_);
    }

    OSSL_LIB_CTX *context_ = nullptr;
    OSSL_PROVIDER *defaultProvider_ = nullptr;
    OSSL_PROVIDER *legacyProvider_ = nullptr;
    std::array<EVP_MD *, 7> digests_{};     // by AuthProtocol
    std::array<EVP_CIPHER *, 5> ciphers_{}; // by PrivProtocol
    EVP_MAC *hmac_ = nullptr;
};

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The digest of the parts one after the other; empty on failure.
Octets digestOf(AuthProtocol protocol, std::initializer_list<Bytes> parts)
{
    const EVP_MD *digest = Crypto::instance().digest(protocol);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!digest || !context || EVP_DigestInit_ex2(context.get(), digest, nullptr) != 1)
        return {};
    for (Bytes part : parts)
        if (EVP_DigestUpdate(context.get(), part.data(), part.size()) != 1)
            return {};
    // The buffer has room for the longest digest and is then cut to the length reported, such as
    // 20 bytes for SHA-1.
    Octets out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), out.data(), &length) != 1)
        return {};
    out.resize(length);
    return out;
}

// Writes the lowest `octets` bytes of the value, highest first: 0x01020304 with 4 octets shifts by
// 24, 16, 8 and 0 and gives 01 02 03 04. `octets` must not exceed 8, since a shift by 64 or more
// bits is undefined.
void putBigEndian(std::uint8_t *out, std::uint64_t value, std::size_t octets)
{
    for (std::size_t i = 0; i < octets; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * (octets - 1 - i)));
}

// A context keyed for one direction, without an IV yet; null on failure.
std::shared_ptr<EVP_CIPHER_CTX> keyedCipher(const EVP_CIPHER *cipher, Bytes key, bool encrypting)
{
    EVP_CIPHER_CTX *made = EVP_CIPHER_CTX_new();
    if (!made)
        return nullptr;
    // Owned from here on, so that the early return below frees the context as well.
    std::shared_ptr<EVP_CIPHER_CTX> context(made, [crypto = Crypto::shared()](EVP_CIPHER_CTX *c) { EVP_CIPHER_CTX_free(c); });
    // Padding is turned off because encrypt() fills DES blocks itself and CFB needs none. With
    // padding on, libcrypto would add a whole block to a DES plaintext that already fits, and
    // would check and strip padding when decrypting.
    if (!cipher ||
        EVP_CipherInit_ex2(context.get(), cipher, key.data(), nullptr, encrypting ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        return nullptr;
    return context;
}

// One message through a keyed context: the IV is set, the key stays as it was.
std::optional<Octets> runCipher(EVP_CIPHER_CTX *context, const std::uint8_t *iv, Bytes input, bool encrypting)
{
    // Null for cipher and key keeps those already in the context. The IV has to be set before each
    // message, otherwise the chaining state of the previous one would carry over.
    if (EVP_CipherInit_ex2(context, nullptr, nullptr, iv, encrypting ? 1 : 0, nullptr) != 1)
        return std::nullopt;
    // One spare block is the room EVP_CipherUpdate may ask for. The real length is set at the end
    // from the two counts; with padding off it equals the input's length.
    Octets out(input.size() + kDesBlock);
    int written = 0;
    int finished = 0;
    if (EVP_CipherUpdate(context, out.data(), &written, input.data(), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context, out.data() + written, &finished) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + finished));
    return out;
}

// DES: the key's first 8 bytes; the IV is its pre-IV (bytes 8 to 15) XORed with the salt.
std::array<std::uint8_t, kDesBlock> desIv(const std::array<std::uint8_t, kDesBlock> &preIv, Bytes salt)
{
    // The salt must hold at least 8 bytes, which is not checked here: encrypt() makes it that long
    // and decrypt() tests the length first.
    std::array<std::uint8_t, kDesBlock> iv{};
    for (std::size_t i = 0; i < kDesBlock; ++i)
        iv[i] = preIv[i] ^ salt[i];
    return iv;
}

// AES: boots, time and the salt make the IV.
std::array<std::uint8_t, 16> aesIv(std::int32_t boots, std::int32_t time, Bytes salt)
{
    std::array<std::uint8_t, 16> iv{};
    // Bytes 0 to 3 hold boots, 4 to 7 time and 8 to 15 the salt. A salt longer than 8 bytes would
    // run past the array, so both callers fix its length beforehand. Sender and receiver must use
    // the same boots and time, or decryption yields garbage without an error.
    putBigEndian(iv.data(), static_cast<std::uint32_t>(boots), 4);
    putBigEndian(iv.data() + 4, static_cast<std::uint32_t>(time), 4);
    std::copy(salt.begin(), salt.end(), iv.begin() + 8);
    return iv;
}

} // namespace

std::size_t digestLength(AuthProtocol protocol)
{
    const ProtocolNames *names = digestNames(protocol);
    return names ? names->digestLength : 0;
}

// Authentication takes both the digest, for making keys, and the HMAC, for messages, so either one
// missing means unavailable.
bool available(AuthProtocol protocol) { return Crypto::instance().digest(protocol) && Crypto::instance().hmac(); }

bool available(PrivProtocol protocol) { return Crypto::instance().cipher(protocol) != nullptr; }

Octets passwordToKey(AuthProtocol protocol, std::string_view passphrase)
{
    const EVP_MD *digest = Crypto::instance().digest(protocol);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // An empty passphrase is refused here, which also keeps the modulo below from dividing by
    // zero.
    if (passphrase.empty() || !digest || !context || EVP_DigestInit_ex2(context.get(), digest, nullptr) != 1)
        return {};
    std::array<std::uint8_t, 64> block{};
    std::size_t index = 0;
    // Feeds 1048576 / 64 = 16384 blocks. The index runs on across blocks, so the passphrase
    // repeats without a seam: with 3 characters the first block ends after index 63, and the
    // second starts at 64 % 3 = 1, the second character. Restarting the index for each block would
    // give a different key.
    for (std::size_t count = 0; count < kExpandedPassphrase; count += block.size()) {
        for (std::uint8_t &byte : block)
            byte = static_cast<std::uint8_t>(passphrase[index++ % passphrase.size()]);
        if (EVP_DigestUpdate(context.get(), block.data(), block.size()) != 1)
            return {};
    }
    Octets key(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), key.data(), &length) != 1)
        return {};
    key.resize(length);
    return key;
}

Octets localizeKey(AuthProtocol protocol, Bytes masterKey, Bytes engineId)
{
    return digestOf(protocol, {masterKey, engineId, masterKey});
}

Octets cipherKey(AuthProtocol protocol, PrivProtocol privacy, Bytes localizedKey)
{
    const CipherNames *names = cipherNames(privacy);
    if (!names || localizedKey.empty())
        return {};
    Octets key(localizedKey.begin(), localizedKey.end());
    // Each round digests the whole key so far and appends the result. SHA-1 with AES-256 starts at
    // 20 bytes, grows to 40 in one round and is cut to 32; MD5 with AES-256 goes from 16 to
    // exactly 32. A key that is already long enough, such as SHA-512's 64 bytes, skips the loop
    // and is only cut.
    while (key.size() < names->keyLength) {
        const Octets more = digestOf(protocol, {key});
        // An empty digest would add nothing and the loop would never end.
        if (more.empty())
            return {};
        key.insert(key.end(), more.begin(), more.end());
    }
    key.resize(names->keyLength);
    return key;
}

Octets fingerprint(std::string_view text)
{
    return digestOf(AuthProtocol::Sha256,
                    {Bytes(reinterpret_cast<const std::uint8_t *>(text.data()), text.size())});
}

Authenticator::Authenticator(AuthProtocol protocol, Bytes key)
{
    const ProtocolNames *names = digestNames(protocol);
    EVP_MAC *hmac = Crypto::instance().hmac();
    if (!names || !hmac || !Crypto::instance().digest(protocol))
        return;
    EVP_MAC_CTX *made = EVP_MAC_CTX_new(hmac);
    if (!made)
        return;
    std::shared_ptr<EVP_MAC_CTX> context(made, [crypto = Crypto::shared()](EVP_MAC_CTX *c) { EVP_MAC_CTX_free(c); });
    // The digest is named by text, and length 0 tells OpenSSL to measure the string. The
    // const_cast is there because the helper takes a non-const pointer.
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(names->digest), 0),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_MAC_init(context.get(), key.data(), key.size(), parameters) != 1)
        return;
    // Both members are set only after the key has been accepted, so an object whose setup failed
    // tests as false and has a MAC length of 0.
    macLength_ = names->macLength;
    context_ = std::move(context);
}

bool Authenticator::digest(std::initializer_list<Bytes> parts, std::span<std::uint8_t> mac) const
{
    // An init without a key starts again from the keyed state.
    if (!context_ || mac.size() != macLength_ || EVP_MAC_init(context_.get(), nullptr, 0, nullptr) != 1)
        return false;
    for (Bytes part : parts)
        if (EVP_MAC_update(context_.get(), part.data(), part.size()) != 1)
            return false;
    // The HMAC is made at full length and its leading bytes are kept: for SHA-1 the first 12 of
    // 20. Callers must pass a span of exactly macLength() bytes; `mac` stays untouched when this
    // returns false.
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> full{};
    std::size_t length = 0;
    if (EVP_MAC_final(context_.get(), full.data(), &length, full.size()) != 1 || length < macLength_)
        return false;
    std::copy_n(full.begin(), macLength_, mac.begin());
    return true;
}

std::uint64_t randomSaltStart()
{
    std::uint64_t start = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char *>(&start), sizeof start) != 1)
        start = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return start;
}

PrivacyCipher::PrivacyCipher(PrivProtocol privacy, Bytes key)
{
    const CipherNames *names = cipherNames(privacy);
    // The key must be exactly as long as cipherKey() makes it. This check also guarantees that the
    // DES branches below find 16 bytes to split.
    if (!names || key.size() != names->keyLength)
        return;
    const EVP_CIPHER *cipher = Crypto::instance().cipher(privacy);
    const Bytes cipherKey = privacy == PrivProtocol::Des ? key.first(kDesKey) : key;
    auto encryptor = keyedCipher(cipher, cipherKey, true);
    auto decryptor = keyedCipher(cipher, cipherKey, false);
    if (!encryptor || !decryptor)
        return;
    if (privacy == PrivProtocol::Des)
        std::copy_n(key.begin() + kDesKey, kDesBlock, desPreIv_.begin());
    // Assigned together at the end, so that the object never counts as usable with one direction
    // keyed and the other not.
    privacy_ = privacy;
    encryptor_ = std::move(encryptor);
    decryptor_ = std::move(decryptor);
}

std::optional<Octets> PrivacyCipher::encrypt(std::int32_t boots, std::int32_t time, std::uint64_t salt,
                                             Bytes plaintext, Octets &privParameters) const
{
    if (!*this)
        return std::nullopt;
    // Set to 8 bytes before anything is encrypted, so the caller's vector is overwritten even when
    // the cipher then fails.
    privParameters.assign(kSaltLength, 0);
    if (privacy_ == PrivProtocol::Des) {
        // The salt is the engine's boots and the caller's 32-bit counter; the plaintext is
        // padded to whole blocks (the pad's value does not matter).
        putBigEndian(privParameters.data(), static_cast<std::uint32_t>(boots), 4);
        putBigEndian(privParameters.data() + 4, static_cast<std::uint32_t>(salt), 4);
        Octets padded(plaintext.begin(), plaintext.end());
        // Rounds up to whole blocks: 13 bytes become (13 + 7) / 8 * 8 = 16, and 16 stay 16. `time`
        // plays no part for DES.
        padded.resize((padded.size() + kDesBlock - 1) / kDesBlock * kDesBlock, 0);
        const auto iv = desIv(desPreIv_, privParameters);
        return runCipher(encryptor_.get(), iv.data(), padded, true);
    }
    // AES carries the whole 64-bit counter in the message. Boots and time are not in these
    // parameters, so the receiver has to take them from elsewhere in the message.
    putBigEndian(privParameters.data(), salt, kSaltLength);
    const auto iv = aesIv(boots, time, privParameters);
    return runCipher(encryptor_.get(), iv.data(), plaintext, true);
}

std::optional<Octets> PrivacyCipher::decrypt(std::int32_t boots, std::int32_t time, Bytes privParameters,
                                             Bytes ciphertext) const
{
    if (!*this || privParameters.size() != kSaltLength || ciphertext.empty())
        return std::nullopt;
    if (privacy_ == PrivProtocol::Des) {
        // With padding off, a partial block would make the final step fail; it is turned away
        // before the context is touched. Any zero bytes that encrypt() added stay at the end of
        // the plaintext, so whoever parses it must go by its encoded length.
        if (ciphertext.size() % kDesBlock != 0)
            return std::nullopt;
        const auto iv = desIv(desPreIv_, privParameters);
        return runCipher(decryptor_.get(), iv.data(), ciphertext, false);
    }
    const auto iv = aesIv(boots, time, privParameters);
    return runCipher(decryptor_.get(), iv.data(), ciphertext, false);
}

} // namespace kv::snmp::usm
