// The hub's table of wire request ids: which client each id belongs to. The hub draws every id
// (31 random bits, unique among those it holds) and hands it to a client ahead of its use; a
// reply is routed by looking its id up here. An id stays until its client gives it back (the
// request answered or expired) or goes away. A client holds at most hub::kMaxSpareIds ids it
// has not used yet: it gets more as it uses them, so what it holds follows what it has pending.
#pragma once

#include "platform/winsnmp/hub_protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kv::winsnmp {

class RequestRoutes {
public:
    // The ids one client may hold at once: far beyond what a program keeps pending in the time
    // a request stays deliverable, and a bound on what one client can make the hub keep.
    static constexpr std::size_t kMaxPerClient = 65536;

    // Draws up to `count` new ids for the client; fewer once it holds hub::kMaxSpareIds unused
    // ones or kMaxPerClient in all.
    std::vector<std::int32_t> issue(std::uint32_t client, std::size_t count);
    // The client has sent a request with the id: it is no longer spare.
    void markUsed(std::uint32_t client, std::int32_t id);
    // Gives an id back; an id the client does not hold is left alone.
    void release(std::uint32_t client, std::int32_t id);
    void forgetClient(std::uint32_t client);
    // The client an id belongs to.
    std::optional<std::uint32_t> route(std::int32_t id) const;
    // Gives back the memory of tables that clients who left made large.
    void shrink();

    std::size_t size() const { return owners_.size(); }
    std::size_t heldBy(std::uint32_t client) const;
    std::size_t spareOf(std::uint32_t client) const;

private:
    struct Owner {
        std::uint32_t client;
        bool used;
    };
    struct Held {
        std::unordered_set<std::int32_t> ids;
        std::size_t used = 0;
    };
    std::unordered_map<std::int32_t, Owner> owners_;
    std::unordered_map<std::uint32_t, Held> held_;
};

} // namespace kv::winsnmp
