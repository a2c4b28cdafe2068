#include "platform/winsnmp/delivery.h"

#include "platform/winsnmp/entities.h"
#include "platform/winsnmp/pending_requests.h"
#include "platform/winsnmp/trap_conversion.h"
#include "platform/winsnmp/v3_exchange.h"
#include "platform/winsnmp/v3_message.h"

#include <algorithm>
#include <cstring>

namespace kv::winsnmp {

namespace {

DropCounts dropped;
V3DropTable v3Drops;

bool isNotification(std::uint8_t type)
{
    // deliverResponse uses this to turn away a decodable message that is no reply, before it looks
    // for a pending request.
    return type == SNMP_PDU_V1TRAP || type == SNMP_PDU_TRAP || type == SNMP_PDU_INFORM;
}

} // namespace

Entity localEntity(snmp::Version version)
{
    Entity entity;
    entity.local = true;
    entity.name = kLocalEntityName;
    entity.spec = localEntitySpec();
    entity.spec.version = version;
    return entity;
}

const DropCounts &dropCounts() { return dropped; }

// Traps lost in the hub are not part of this sum; noteLostTraps keeps them in lib.lostTraps.
std::uint64_t droppedDatagrams() { return dropped.replies + dropped.notifications + dropped.unmatchedTraps; }

V3DropTable &untoldV3Drops() { return v3Drops; }

void queueArrival(HSNMP_SESSION session, Arrival arrival)
{
    // The handle is looked up afresh, so an arrival for a session that is gone is discarded and no
    // message is posted.
    Session *record = Library::instance().sessions.find(session);
    if (!record)
        return;
    // The arrival is stored before the message is posted, so the window that gets the message
    // finds it in the inbox.
    record->inbox.push_back(std::move(arrival));
    PostMessage(record->window, record->message, session, 0);
}

void noteLostTraps(smiUINT32 count)
{
    Library &lib = Library::instance();
    if (count == 0)
        return;
    // Added in 64 bits and capped, so the total stays at its maximum instead of wrapping:
    // 4294967290 plus 10 gives 4294967295, not 4.
    lib.lostTraps = static_cast<smiUINT32>(std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{lib.lostTraps} + count));
    lib.sessions.forEach([](HSNMP_SESSION handle, const Session &session) {
        // Nothing goes into the inbox here; the last argument, which queueArrival leaves at 0,
        // tells this notice from an arrival.
        if (!session.registrations.empty())
            PostMessage(session.window, session.message, handle, KVWSNMP_TRAPS_LOST);
    });
}

void deliverFrame(const hub::Frame &frame)
{
    if (frame.type == hub::FrameType::TrapsLost) {
        if (smiUINT32 count = 0; frame.body.size() == sizeof count) {
            std::memcpy(&count, frame.body.data(), sizeof count);
            noteLostTraps(count);
        }
        return;
    }
    if (frame.type == hub::FrameType::TrapPort) {
        if (const auto status = hub::parseTrapPortBody(frame.body))
            deliverTrapPortStatus(*status);
        return;
    }
    if (frame.type != hub::FrameType::Response && frame.type != hub::FrameType::Trap)
        return; // a Status that came after its query gave up, or a frame type not known here
    const auto view = hub::parseDatagramBody(frame.body);
    if (!view) {
        ++(frame.type == hub::FrameType::Response ? dropped.replies : dropped.notifications);
        return;
    }
    // A peer that reached a dual-stack socket over IPv4 is its IPv4 address, as it is on an IPv4
    // socket: a reply is compared, and a trap's sender shown, so.
    const std::string sender = unmappedAddress(view->address);
    if (frame.type == hub::FrameType::Response)
        deliverResponse(view->data, view->size, sender, view->port);
    else
        deliverTrap(view->data, view->size, sender, view->port);
}

namespace {

// A reply from an SNMPv3 agent, routed by its msgID: checked with the keys of its request before
// it may take the request, so that a forged or damaged one leaves the request waiting.
void deliverV3Response(const std::uint8_t *data, std::size_t size, const std::string &sender, std::uint16_t port)
{
    const auto msgId = snmp::v3::peekMsgId(data, size);
    PendingRequests &pending = PendingRequests::instance();
    // This only looks the request up. It is taken further down, once openV3Reply has accepted the
    // reply, and a datagram without a readable msgID is never looked up.
    PendingRequests::Request *request = msgId ? pending.find(*msgId, sender, port, snmp::Version::V3) : nullptr;
    if (!request || !request->v3) {
        ++dropped.replies;
        return;
    }
    V3ReplyOutcome outcome = openV3Reply(*request->v3, *msgId, data, size);
    switch (outcome.kind) {
    case V3ReplyOutcome::Dropped:
        ++dropped.replies; // forged, damaged, or failing authentication or decryption
        return;
    case V3ReplyOutcome::Resend:
        // Returns before take, so the request is not used up by a reply that only calls for
        // another round.
        pending.resend(*msgId, std::move(outcome.datagram));
        return;
    case V3ReplyOutcome::Delivered:
    // A failure that is a real answer also ends the request: it goes on to the application as an
    // arrival with outcome.error set.
    case V3ReplyOutcome::Failed:
        break;
    }
    auto taken = pending.take(*msgId, sender, port, snmp::Version::V3);
    if (!taken || !Library::instance().sessions.find(taken->session))
        return;
    Arrival arrival;
    arrival.source = std::move(taken->target);
    arrival.context.community = taken->v3->user->userName;
    arrival.pdu = std::move(outcome.pdu);
    // Must follow the move of the PDU, which would otherwise overwrite the application's own id.
    arrival.pdu.requestId = taken->applicationId;
    arrival.error = outcome.error;
    queueArrival(taken->session, std::move(arrival));
}

// A notification in an SNMPv3 message, in the SNMPv2 form, with its user where the community
// stands.
struct Notification {
    snmp::Version version;
    snmp::Pdu trap;
    std::vector<std::uint8_t> community;
};

std::optional<Notification> openNotification(const std::uint8_t *data, std::size_t size, const std::string &sender,
                                             std::uint16_t port)
{
    if (snmp::v3::isVersion3(data, size)) {
        auto opened = openV3Notification(data, size);
        if (opened.cause != V3DropCause::None)
            v3Drops.add(V3Drop{.cause = opened.cause,
                               .userName = std::move(opened.userName),
                               .count = 1,
                               .engineId = std::move(opened.engineId),
                               .address = sender,
                               .port = port});
        if (!opened.notification)
            return std::nullopt;
        return Notification{snmp::Version::V3, std::move(opened.notification->pdu),
                            std::move(opened.notification->userName)};
    }
    const auto decoded = snmp::decode(data, size);
    if (!decoded.message)
        return std::nullopt;
    const snmp::Message &message = *decoded.message;
    std::optional<snmp::Pdu> trap;
    if (message.pdu.type == SNMP_PDU_V1TRAP && message.version == snmp::Version::V1)
        trap = toV2Trap(message.pdu);
    else if ((message.pdu.type == SNMP_PDU_TRAP || message.pdu.type == SNMP_PDU_INFORM) &&
             message.version == snmp::Version::V2c)
        trap = message.pdu; // an inform keeps its type; the hub has answered it already
    // Whatever shape its bindings have, a notification is shown; one with none has nothing
    // to show.
    if (!trap || trap->bindings.empty())
        return std::nullopt;
    return Notification{message.version, std::move(*trap), message.community};
}

} // namespace

void deliverResponse(const std::uint8_t *data, std::size_t size, const std::string &sender, std::uint16_t port)
{
    if (snmp::v3::isVersion3(data, size)) {
        deliverV3Response(data, size, sender, port);
        return;
    }
    auto decoded = snmp::decode(data, size);
    // Tested before take, so a notification whose request id happens to equal a pending one does
    // not use up that request.
    if (!decoded.message || isNotification(decoded.message->pdu.type)) {
        ++dropped.replies;
        return;
    }
    snmp::Message &message = *decoded.message;
    auto request = PendingRequests::instance().take(message.pdu.requestId, sender, port, message.version);
    if (!request || !Library::instance().sessions.find(request->session)) {
        ++dropped.replies; // unasked for, from elsewhere, of another version, or a duplicate
        return;
    }
    Arrival arrival;
    // The source shown is the target the application addressed, not an entity built from the
    // sender's address.
    arrival.source = std::move(request->target);
    arrival.context.community = std::move(message.community);
    arrival.pdu = std::move(message.pdu);
    arrival.pdu.requestId = request->applicationId;
    queueArrival(request->session, std::move(arrival));
}

// Every condition that is set must hold and one left unset matches anything, so an empty filter
// takes every trap.
bool trapMatches(const TrapFilter &filter, const std::string &sender, const std::function<std::string()> &localAddress,
                 const std::vector<std::uint8_t> &community, const snmp::Pdu &v2Trap)
{
    if (filter.sourceAddress && *filter.sourceAddress != sender)
        return false;
    if (filter.destinationAddress && *filter.destinationAddress != localAddress())
        return false;
    if (filter.community && *filter.community != community)
        return false;
    if (!filter.notification.empty()) {
        // A trap with no identifier in binding 2 is of no notification a filter names.
        if (v2Trap.bindings.size() < 2 || v2Trap.bindings[1].value.syntax != SNMP_SYNTAX_OID)
            return false;
        // The filter's identifier is matched as a prefix: 1.3.6.1.6.3 takes 1.3.6.1.6.3.1.1.5.3,
        // but not 1.3.6.1.4. The size test comes first because std::equal would read past the end
        // of a shorter trap identifier.
        const auto &trapOid = v2Trap.bindings[1].value.oid;
        if (trapOid.size() < filter.notification.size() ||
            !std::equal(filter.notification.begin(), filter.notification.end(), trapOid.begin()))
            return false;
    }
    return true;
}

void deliverTrap(const std::uint8_t *data, std::size_t size, const std::string &sender, std::uint16_t port)
{
    const auto opened = openNotification(data, size, sender, port);
    if (!opened) {
        ++dropped.notifications; // malformed, or (SNMPv3) no known user or a failed digest or decryption
        return;
    }
    const snmp::Pdu *trap = &opened->trap;
    const std::vector<std::uint8_t> &community = opened->community;
    Library &lib = Library::instance();
    std::optional<std::string> local;
    const auto localAddress = [&local] {
        if (!local)
            local = localEntitySpec().address;
        return *local;
    };
    std::vector<HSNMP_SESSION> matching;
    lib.sessions.forEach([&](HSNMP_SESSION handle, const Session &session) {
        const bool matches = std::any_of(session.registrations.begin(), session.registrations.end(), [&](const TrapFilter &filter) {
            return trapMatches(filter, sender, localAddress, community, *trap);
        });
        if (matches)
            matching.push_back(handle);
    });
    if (matching.empty()) {
        ++dropped.unmatchedTraps;
        return;
    }
    for (const HSNMP_SESSION session : matching) {
        Arrival arrival;
        arrival.source.spec.address = sender;
        arrival.source.spec.version = opened->version;
        arrival.context.community = community;
        arrival.pdu = *trap;
        queueArrival(session, std::move(arrival));
    }
}

} // namespace kv::winsnmp
