// Datagrams from the hub into sessions. A reply goes to the session whose pending request it
// answers, with the application's request id restored; a trap (an SNMPv1 one in SNMPv2 form)
// or an inform goes to every session with a matching registration. Each PDU queued for a session posts its
// notification message once. Whatever is malformed, unasked for or matches no session is
// dropped and counted.
#pragma once

#include "platform/winsnmp/hub_protocol.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/v3_drops.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kv::winsnmp {

// A frame from the hub: a Response or Trap frame is delivered, a TrapPort frame told to the
// sessions it concerns, anything else is left alone.
// Takes any bytes in the frame's body.
void deliverFrame(const hub::Frame &frame);

// A reply counts only when it comes from the address and port its request went to; a trap's
// port plays no part in what a session is shown.
void deliverResponse(const std::uint8_t *data, std::size_t size, const std::string &sender, std::uint16_t port);
void deliverTrap(const std::uint8_t *data, std::size_t size, const std::string &sender, std::uint16_t port = 0);

// Counts traps the hub dropped for this task and tells every session with a registration.
void noteLostTraps(smiUINT32 count);

// The trap port's state from the hub, kept by every session with a trap registration; when the
// port is not open, each gets its notification with KV_TRAPPORT_NOTICE.
void deliverTrapPortStatus(const KvTrapPortStatus &status);

// Queues the arrival on the session and posts the session's notification.
void queueArrival(HSNMP_SESSION session, Arrival arrival);

// localAddress gives the manager station's address, asked only by a destination filter.
bool trapMatches(const TrapFilter &filter, const std::string &sender, const std::function<std::string()> &localAddress,
                 const std::vector<std::uint8_t> &community, const snmp::Pdu &v2Trap);

// The manager station as the destination of what arrives in this version.
Entity localEntity(snmp::Version version);

// What this library copy has dropped since it was loaded, by kind.
struct DropCounts {
    std::uint64_t replies = 0;        // malformed, unasked for, from elsewhere, duplicates, wrong version
    std::uint64_t notifications = 0;  // undecodable, a PDU of another version, no binding
    std::uint64_t unmatchedTraps = 0; // traps no session's registration takes
};
const DropCounts &dropCounts();
// Every datagram this library copy has dropped.
std::uint64_t droppedDatagrams();
// The SNMPv3 notifications dropped by the security checks and not yet told to the hub.
V3DropTable &untoldV3Drops();

} // namespace kv::winsnmp
