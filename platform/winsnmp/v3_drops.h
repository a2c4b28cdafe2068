// SNMPv3 notifications dropped by the security checks, summed by cause and user for the
// helper's log: each kind keeps its count and the engine and sender it was last seen from. The
// program that opened a notification gathers its drops here and hands them to the hub in a
// NotificationDrops frame; the hub adds its own (informs) and hands them to the helper in its
// report; the helper sums them up to its summary. Every table holds at most kMaxKinds kinds;
// what comes beyond is only counted.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/v3_exchange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::winsnmp {

struct V3Drop {
    V3DropCause cause = V3DropCause::None;
    std::vector<std::uint8_t> userName; // as the message carried it (at most 32 bytes)
    std::uint32_t count = 0;
    std::vector<std::uint8_t> engineId; // the latest (at most 32 bytes)
    std::string address;                // the latest sender
    std::uint16_t port = 0;
};

class V3DropTable {
public:
    static constexpr std::size_t kMaxKinds = std::size(KvHubReport{}.v3Drop);

    // Sums the drop into its kind (the latest engine and sender kept), or counts it as left out
    // when the table is full.
    void add(const V3Drop &drop);
    void addLeftOut(std::uint32_t count);
    const std::vector<V3Drop> &kinds() const { return kinds_; }
    std::uint32_t leftOut() const { return leftOut_; }
    bool empty() const { return kinds_.empty() && leftOut_ == 0; }
    void clear();

    // Into the fields of a hub report, and back.
    void fill(KvHubReport &report) const;
    void addFrom(const KvHubReport &report);

private:
    std::vector<V3Drop> kinds_;
    std::uint32_t leftOut_ = 0;
};

// The body of a NotificationDrops frame, and back (nullopt for a body that does not parse:
// a cause out of range, a length past the end or over its bound).
std::vector<std::uint8_t> v3DropsBody(const V3DropTable &table);
std::optional<V3DropTable> parseV3DropsBody(const std::vector<std::uint8_t> &body);

// What follows the log line's text: ": wrong digest, user bob, engine 0x8000..., from
// 127.0.0.1:1620" (an IPv6 sender as [address]:port). The user name comes from the network: a
// control byte or a byte outside ASCII is written as \xHH.
std::string v3DropDetail(const V3Drop &drop);

} // namespace kv::winsnmp
