// Fuzz entry point of the library's SNMPv3 openers behind the digest: a received notification
// (openV3Notification), a reply to a pending request (openV3Reply), and what the helper's
// engine makes of a message at the trap port (discovery and time-window Reports, inform
// Responses); and the body of the frame in which a program tells the hub the causes of its
// drops, which must read back as written. The first byte chooses: bits 0-1 which, bit 2 whether the digest is
// computed again over the mutated message (with the key of the fuzz user it names, localized
// to its engine ID), so that mutated ciphertext and scoped PDUs get past authentication to the
// decryption and the scoped PDU decoder; bit 3 whether the reply's request is still
// discovering. Any input is taken or dropped without a fault; what comes back decodes again.
//
// The "Users" entries are those the snmpv3 target's corpus was made for (passphrases
// "<name>-auth" and "<name>-priv"), with a second entry of one name and another passphrase and
// one tied to an engine; the engine's ID is the corpus's (0x80001f888001020304), so its
// messages reach the engine's checks.
#include "platform/winsnmp/usm.h"
#include "platform/winsnmp/usm_module.h"
#include "platform/winsnmp/v3_drops.h"
#include "platform/winsnmp/v3_engine.h"
#include "platform/winsnmp/v3_exchange.h"
#include "tests/fuzz/digest_again.h"
#include "tests/fuzz/fuzz_users.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace kv::snmp;
using kv::database::AuthProtocol;
using kv::database::PrivProtocol;

namespace {

using kvfuzz::entryOf;
using kvfuzz::FuzzUser;
using kvfuzz::kUsers;

constexpr const char *kEngineId = "0x80001f888001020304";
constexpr const char *kAgent = "127.0.0.1:161";

// Each user's keys, made once.
std::map<std::string, usm::UserKeys> gKeys;
std::shared_ptr<const usm::UserKeys> gRequestUser;
kv::winsnmp::V3Engine gEngine;

// The message with its digest computed again under the key of the fuzz user it names.
std::vector<std::uint8_t> digestedAgain(const std::uint8_t *data, std::size_t size)
{
    const v3::Decoded decoded = v3::decode(data, size);
    const auto keys = decoded.message ? gKeys.find(std::string(decoded.message->security.userName.begin(),
                                                               decoded.message->security.userName.end()))
                                      : gKeys.end();
    if (keys == gKeys.end())
        return {data, data + size};
    return kvfuzz::digestedAgain(data, size, keys->second);
}

void expectDecodes(const std::vector<std::uint8_t> &answer)
{
    if (!answer.empty() && !v3::decode(answer.data(), answer.size()).message)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *given = std::getenv("KV_FUZZ_DIR");
    const std::filesystem::path root = given ? std::filesystem::path(given)
                                             : std::filesystem::temp_directory_path() /
                                                   ("kv-snmpv3-exchange-fuzz-" + std::to_string(getuid()));
    std::filesystem::create_directories(root / "windir");
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
    setenv("KV_WINDIR", (root / "windir").c_str(), 1);
    std::ofstream database(root / "windir" / "KV_WSNMP.INI", std::ios::trunc);
    database << "[Users]\n";
    for (const FuzzUser &user : kUsers) {
        const auto entry = entryOf(user);
        database << user.name << "=" << entry.securityName << ","
                 << (user.auth == AuthProtocol::None ? "" : kv::database::authProtocolName(user.auth)) << ","
                 << entry.authPassphrase << "," << (user.priv == PrivProtocol::None ? "" : kv::database::privProtocolName(user.priv))
                 << "," << entry.privPassphrase << "\n";
    }
    database << "other-device=shaonly,SHA,another-device-pass\n"
             << "tied=sha256aes,SHA-256,tied-auth-pass,AES,tied-priv-pass,engine=0x8000000001\n";
    database.close();
    std::ofstream engine(root / "windir" / "KV_ENGINE.INI", std::ios::trunc);
    engine << "[Engine]\nID=" << kEngineId << "\nBoots=1\n";
    engine.close();
    std::filesystem::permissions(root / "windir" / "KV_ENGINE.INI",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::string reason;
    if (!usm::loadModule(reason)) {
        std::fprintf(stderr, "snmpv3_exchange: %s\n", reason.c_str());
        std::abort();
    }
    for (const FuzzUser &user : kUsers) {
        auto keys = usm::userKeys(entryOf(user), reason);
        if (!keys)
            std::abort();
        gKeys.emplace(user.name, std::move(*keys));
    }
    gRequestUser = std::make_shared<const usm::UserKeys>(gKeys.at("sha256aes"));
    gEngine.start();

    // The agent's engine as discovery learnt it, for the replies of a request past discovery.
    kv::winsnmp::V3Request discovery;
    discovery.user = gRequestUser;
    discovery.agent = kAgent;
    (void)kv::winsnmp::v3Datagram(discovery, 1);
    v3::Message report;
    report.msgId = 1;
    report.security.engineId = *kv::database::parseEngineId(kEngineId);
    report.security.boots = 2;
    report.security.time = 1234;
    v3::ScopedPdu scoped;
    scoped.pdu.type = pdu_type::Report;
    scoped.pdu.bindings.push_back({{1, 3, 6, 1, 6, 3, 15, 1, 1, 4, 0}, {}});
    report.scoped = scoped;
    const auto bytes = v3::encode(report);
    (void)kv::winsnmp::openV3Reply(discovery, 1, bytes.data(), bytes.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const std::vector<std::uint8_t> message =
        (mode & 4) ? digestedAgain(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);
    switch (mode & 3) {
    case 0: {
        const auto opened = kv::winsnmp::openV3Notification(message.data(), message.size());
        if (opened.notification && opened.notification->pdu.bindings.empty())
            std::abort();
        if (opened.notification && opened.cause != kv::winsnmp::V3DropCause::None)
            std::abort();
        break;
    }
    case 1: {
        kv::winsnmp::V3Request request;
        request.user = gRequestUser;
        request.agent = (mode & 8) ? "127.0.0.1:162" : kAgent; // an agent not yet discovered, or one that is
        request.pdu.type = pdu_type::Get;
        request.pdu.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 5, 0}, {}});
        const std::int32_t wireId = v3::peekMsgId(message.data(), message.size()).value_or(7);
        if (kv::winsnmp::v3Datagram(request, wireId).empty())
            std::abort();
        const auto outcome = kv::winsnmp::openV3Reply(request, wireId, message.data(), message.size());
        if (outcome.kind == kv::winsnmp::V3ReplyOutcome::Resend)
            expectDecodes(outcome.datagram);
        break;
    }
    case 3: {
        const auto table = kv::winsnmp::parseV3DropsBody(message);
        if (table && kv::winsnmp::parseV3DropsBody(kv::winsnmp::v3DropsBody(*table))->kinds().size() !=
                         table->kinds().size())
            std::abort();
        if (table)
            for (const auto &drop : table->kinds())
                (void)kv::winsnmp::v3DropDetail(drop);
        break;
    }
    default: {
        const auto outcome = gEngine.receive(message.data(), message.size());
        expectDecodes(outcome.answer);
        // Only a message that asks for no answer, or a new inform that opened, goes on.
        if (outcome.handOn && outcome.cause != kv::winsnmp::V3DropCause::None)
            std::abort();
        break;
    }
    }
    return 0;
}
