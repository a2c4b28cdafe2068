// Numbers no one outside can predict, from the kernel's random source: the request ids that go
// on the wire, so that a sender who did not see a request cannot forge its reply.
#pragma once

#include <cstdint>

namespace kv::winsnmp {

// A uniformly distributed number below `bound` (which must be above 0).
std::uint32_t randomBelow(std::uint32_t bound);

} // namespace kv::winsnmp
