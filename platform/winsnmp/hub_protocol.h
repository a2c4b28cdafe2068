// The hub protocol between a library copy (client) and the hub in the helper process, over the
// per-user Unix stream socket of hub_paths.h. Both ends check the peer's uid.
//
// Every frame: a 32-bit length in host byte order (the byte count of what follows, at most
// kMaxFrameBody), one byte of frame type, then the body. Each side's first frame carries
// kProtocolVersion (Hello, Welcome): a hub and a client of different versions refuse each other.
//
//   client -> hub
//     Send (1)          u16 port (low byte first), peer address, datagram: a datagram for the
//                       helper to send to that address and port. A peer address is u8 family
//                       (4 or 6), u8[16] address (network byte order; IPv4 in the first 4, the
//                       rest zero), u32 zone (low byte first; the interface index of an IPv6
//                       link-local address, else 0).
//     TrapInterest (2)  u8 on: whether the client holds any trap registration.
//     Usage (3)         KvWSnmpStatus: the client's own table usage (its Tasks pair unused).
//     StatusQuery (4)   KvWSnmpStatus of the client (as Usage); answered by Status.
//     IdRequest (5)     u32 count: more wire request ids wanted; answered by Ids.
//     IdRelease (6)     i32 ids[]: ids the client is done with (answered, expired, given up).
//     Drops (7)         ClientDrops: what the client dropped since its last Drops frame.
//     NotificationDrops (8)  the SNMPv3 notifications the client dropped since its last such
//                       frame, by cause and user (v3_drops.h), sent before its Drops frame.
//     Hello (9)         u32 version, u64 token: the client's first frame; the token the hub gave
//                       its previous connection (0: none), so that traps lost while it was cut
//                       off are told to it.
//     Unresolved (12)   char[] name: a host name that resolved to no address, so that a send
//                       to it failed; said in the helper's log.
//   hub -> client
//     Welcome (0x81)    u32 version, u64 token, i32 ids[]: sent once at connection: the token
//                       that names this connection's registration, the first wire request ids.
//     Response (0x82)   u16 port, peer address, datagram: a reply whose request id the hub
//                       gave this client, with the address and port it came from.
//     Trap (0x83)       u16 port, peer address, datagram: a trap or an inform, sent to every
//                       client with interest.
//     Status (0x84)     KvWSnmpStatus summed over every client and the hub's own copy.
//     Ids (0x85)        i32 ids[]: wire request ids for the client, at most kMaxSpareIds unused
//                       ones held at a time (none: it holds all it may).
//     TrapPort (0x86)   u16 port, u16 error, u16 configured port (low bytes first): whether the
//                       trap port is open (error 0) or the WinSock error that keeps it closed,
//                       and the TrapPort the helper's local database names as the frame is
//                       sent (another than port: changed since the helper started); sent to a
//                       client with interest when the state changes and at once when its
//                       interest begins.
//     TrapsLost (0x87)  u32 count: traps dropped for the client since the last TrapsLost, as it
//                       fell behind reading them.
//
// The hub draws every wire request id (random_source.h), unique among the ids its clients hold,
// and routes a reply by it; an id is the client's until it gives it back or goes away. An id is
// in use from the client's first Send that carries it: the spare ids a client holds are bounded,
// so that one that only asks cannot grow the hub.
#pragma once

#include "common/winsnmp.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::winsnmp::hub {

enum class FrameType : std::uint8_t {
    Send = 1,
    TrapInterest = 2,
    Usage = 3,
    StatusQuery = 4,
    IdRequest = 5,
    IdRelease = 6,
    Drops = 7,
    NotificationDrops = 8,
    Hello = 9,
    Unresolved = 12,
    Welcome = 0x81,
    Response = 0x82,
    Trap = 0x83,
    Status = 0x84,
    Ids = 0x85,
    TrapPort = 0x86,
    TrapsLost = 0x87,
};

// What a client dropped, for the helper's summary line of drops.
struct ClientDrops {
    std::uint32_t replies = 0;       // malformed, unasked for, from elsewhere, duplicates, wrong version
    std::uint32_t notifications = 0; // undecodable, a PDU of another version, no binding
};

// Raised by one at every change of a frame.
constexpr std::uint32_t kProtocolVersion = 4; // 4: peer addresses of both families, Unresolved

constexpr std::size_t kMaxFrameBody = 70000; // a datagram of up to 65535 bytes and its header
constexpr std::size_t kAddressField = 16;
constexpr std::uint32_t kIdBatch = 32;      // ids in a Welcome, and the least a client asks for
constexpr std::uint32_t kMaxSpareIds = 256; // ids a client holds and has not used yet, at most

struct Frame {
    FrameType type;
    std::vector<std::uint8_t> body;
};

// The body of a Hello, and of a Welcome (a Hello's fields, then the ids), and back; nullopt for
// a body too short or with ids of no whole number.
struct Greeting {
    std::uint32_t version = kProtocolVersion;
    std::uint64_t token = 0;
    std::vector<std::int32_t> ids; // a Welcome's
};
std::vector<std::uint8_t> greetingBody(const Greeting &greeting);
std::optional<Greeting> parseGreetingBody(const std::vector<std::uint8_t> &body);

// Cuts a byte stream into frames. Takes any bytes: a length of 0 or above kMaxFrameBody + 1
// makes the stream malformed, after which no frame comes.
class FrameReader {
public:
    using Clock = std::chrono::steady_clock;
    // An input buffer emptied keeps no more than this.
    static constexpr std::size_t kKeptCapacity = 16 * 1024;

    void append(const std::uint8_t *data, std::size_t size);
    // The next whole frame; nullopt while more bytes are needed, or once the stream is malformed.
    std::optional<Frame> next(Clock::time_point now = Clock::now());
    bool malformed() const { return malformed_; }
    // Since when the frame that next() is waiting for has been begun and not finished (nullopt:
    // none is).
    std::optional<Clock::time_point> partialSince() const { return partialSince_; }
    void clear();

private:
    std::vector<std::uint8_t> input_;
    std::size_t start_ = 0;
    bool malformed_ = false;
    std::optional<Clock::time_point> partialSince_;
};

// The body of a Send, Response or Trap frame: port, address field, datagram.
std::vector<std::uint8_t> datagramBody(const std::string &address, std::uint16_t port, const std::uint8_t *data,
                                       std::size_t size);

struct DatagramView {
    std::string address;
    std::uint16_t port = 0;
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
};
// nullopt when the body is too short or its peer address is none (an unknown family, an IPv4
// address with bytes beyond its four).
std::optional<DatagramView> parseDatagramBody(const std::vector<std::uint8_t> &body);

// The body of a TrapPort frame, and back (nullopt for a body of another size).
std::vector<std::uint8_t> trapPortBody(const KvTrapPortStatus &status);
std::optional<KvTrapPortStatus> parseTrapPortBody(const std::vector<std::uint8_t> &body);

// The body of a Welcome, Ids or IdRelease frame, and back; a body of no whole number of ids
// gives nullopt.
std::vector<std::uint8_t> idsBody(const std::vector<std::int32_t> &ids);
std::optional<std::vector<std::int32_t>> parseIdsBody(const std::vector<std::uint8_t> &body);

} // namespace kv::winsnmp::hub
