// How many answers the hub sends from the trap port: inform acknowledgements, and the Reports
// and Responses of its SNMPv3 engine. A datagram's source address can be forged, so every
// answer is one the hub could be made to send to a victim: each source address has a bucket of
// kPerSource answers that refills at kPerSource a second, all sources together one of kTotal
// refilling at kTotal a second. At most kMaxSources buckets are kept, the least recently used
// forgotten first, so that forged sources cannot grow the table.
#pragma once

#include "platform/winsnmp/lru_cache.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace kv::winsnmp {

class AnswerLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kPerSource = 100;
    static constexpr double kTotal = 1000;
    static constexpr std::size_t kMaxSources = 4096;

    // Whether an answer to the address may go now; takes one from its buckets when it may.
    bool allow(const std::string &address, Clock::time_point now = Clock::now());
    std::size_t sources() const { return sources_.size(); }

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point filled;
    };
    static void refill(Bucket &bucket, double rate, Clock::time_point now);

    Bucket total_{.tokens = kTotal, .filled = Clock::now()};
    LruCache<std::string, Bucket> sources_{kMaxSources};
};

} // namespace kv::winsnmp
