// The library's side of SNMPv3: the user of a request (the "Users" entry named after its
// context), the agents' engines learnt by discovery (engine ID, boots and time, cached per agent
// address and port), keys localized once per user and engine and kept in memory only, and the
// exchange of one request: discovery while the engine is unknown, the request itself, and one
// resynchronisation and resend when the agent reports its clock or engine changed. A received
// notification is opened with the keys of the "Users" entries that name its user, tried in
// file order. Both tables are bounded (least recently used forgotten first), and nothing is
// kept of a message before it has been authenticated.
#pragma once

#include "platform/winsnmp/library.h"
#include "platform/winsnmp/usm.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv::winsnmp {

// One request to an SNMPv3 agent, as its pending entry keeps it until the reply.
struct V3Request {
    std::shared_ptr<const snmp::usm::UserKeys> user;
    std::shared_ptr<const snmp::usm::LocalizedUser> localized; // to the engine the datagram went to
    snmp::Pdu pdu;                     // with the wire id as its request id
    std::vector<std::uint8_t> contextName;
    std::string agent;                 // the agent as peerText names it ([v6]:port), the engine's key
    bool discovering = false;          // the datagram out is the discovery request
    bool resynchronized = false;
};

// The user of a request in this context, kept in the context once had; null, with what is wrong
// in words, when the context has no "Users" entry or its entry is refused (asked again at the
// next request).
std::shared_ptr<const snmp::usm::UserKeys> requestUser(Context &context, std::string &reason);

// The datagram of the request as things stand, its msgID the wire id: the discovery request
// while the agent's engine is unknown, else the request at the user's level. Empty when it
// cannot be made.
std::vector<std::uint8_t> v3Datagram(V3Request &request, std::int32_t wireId);

struct V3ReplyOutcome {
    enum Kind {
        Dropped,   // not this request's reply, or it failed authentication or decryption
        Resend,    // discovery done or clock resynchronised: send `datagram` in the request's place
        Delivered, // `pdu` is the reply
        Failed,    // a Report named `error` (a WinSNMP error code)
    } kind = Dropped;
    std::vector<std::uint8_t> datagram;
    snmp::Pdu pdu;
    smiUINT32 error = 0;
};
V3ReplyOutcome openV3Reply(V3Request &request, std::int32_t wireId, const std::uint8_t *data, std::size_t size);

// At most this many engines, and this many users' keys localized to an engine, are kept.
inline constexpr std::size_t kMaxKeptEngines = 4096;

// Why an SNMPv3 notification was not taken (None: it was, or it was no SNMPv3 message at all).
enum class V3DropCause : std::uint8_t {
    None = 0,
    UnknownUser = 1,      // no usable "Users" entry has its security name
    WrongDigest = 2,      // no entry of its name and level verifies it
    LevelLower = 3,       // below the level of every entry of its name
    DecryptionFailed = 4, // its digest verified but it did not decrypt
    NotInTimeWindow = 5,  // an inform whose boots or time are not this engine's
    LevelHigher = 6,      // above the level of every entry of its name: no keys to open it
};
inline constexpr std::uint8_t kLastV3DropCause = 6;
// The cause as the helper's log says it ("wrong digest").
const char *v3DropCauseText(V3DropCause cause);

// A message checked under the "Users" entries of its security name: each entry of that name
// whose level is the message's (and whose engine, when the entry names one, is the message's
// authoritative engine) in file order, keys localized to that engine, the first that verifies
// and decrypts taken. `user` is null, with the cause, when none did.
struct V3Authenticated {
    std::shared_ptr<const snmp::usm::LocalizedUser> user;
    snmp::v3::ScopedPdu scoped;
    V3DropCause cause = V3DropCause::None;
};
V3Authenticated authenticateV3(const snmp::v3::Decoded &decoded, const std::uint8_t *data, std::size_t size);

// A notification (SNMPv2 trap or inform, with at least one binding) that authenticated and
// decrypted as authenticateV3 says; else no notification, and the cause when the message was an
// SNMPv3 one that failed the security checks.
struct V3Notification {
    std::vector<std::uint8_t> userName;
    snmp::Pdu pdu;
};
struct V3Opened {
    std::optional<V3Notification> notification;
    V3DropCause cause = V3DropCause::None;
    std::vector<std::uint8_t> userName; // as the message carries them, also when dropped
    std::vector<std::uint8_t> engineId;
};
V3Opened openV3Notification(const std::uint8_t *data, std::size_t size);

// The message protected at the user's level under its keys (with this library's salt counter);
// empty when it cannot be made.
std::vector<std::uint8_t> protectV3(const snmp::v3::Message &message, const snmp::v3::ScopedPdu &scoped,
                                    const snmp::usm::LocalizedUser &user);

// What is kept now: engines learnt, and users' keys localized to an engine.
std::size_t keptEngines();
std::size_t keptLocalizedKeys();

// Forgets every engine and key (the last SnmpCleanup).
void forgetV3State();

} // namespace kv::winsnmp
