// Ids no one outside can predict, from the kernel's random source: the request ids that go on
// the wire, so that a sender who did not see a request cannot forge its reply.
#pragma once

#include <cstdint>
#include <functional>

namespace kv::winsnmp {

// A number of 31 bits above 0, each bit drawn from the kernel's random source, that `inUse`
// does not hold: an id unique among those pending and unguessable from any of them.
std::int32_t drawUnusedId(const std::function<bool(std::int32_t)> &inUse);
// 64 random bits, never 0: a token that names a hub client's registration across a reconnect.
std::uint64_t drawToken();

} // namespace kv::winsnmp
