// The library's side of SNMPv3: the user of a request (the "Users" entry named after its
// context), the agents' engines learnt by discovery (engine ID, boots and time, cached per agent
// address and port), keys localized once per user and engine and kept in memory only, and the
// exchange of one request: discovery while the engine is unknown, the request itself, and one
// resynchronisation and resend when the agent reports its clock or engine changed. A received
// notification is opened with the keys of the first "Users" entry that names its user.
#pragma once

#include "platform/winsnmp/library.h"
#include "platform/winsnmp/usm.h"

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
    std::string agent;                 // address:port, the engine's key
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

// A notification (SNMPv2 trap or inform, with at least one binding) that authenticated and decrypted under the first
// "Users" entry of its user name, keys localized to the engine it carries; nullopt otherwise.
struct V3Notification {
    std::vector<std::uint8_t> userName;
    snmp::Pdu pdu;
};
std::optional<V3Notification> openV3Notification(const std::uint8_t *data, std::size_t size);

// Forgets every engine and key (the last SnmpCleanup).
void forgetV3State();

} // namespace kv::winsnmp
