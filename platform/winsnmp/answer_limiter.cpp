#include "platform/winsnmp/answer_limiter.h"

#include <algorithm>

namespace kv::winsnmp {

void AnswerLimiter::refill(Bucket &bucket, double rate, Clock::time_point now)
{
    if (now <= bucket.filled)
        return;
    const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
    bucket.tokens = std::min(rate, bucket.tokens + seconds * rate);
    bucket.filled = now;
}

bool AnswerLimiter::allow(const std::string &address, Clock::time_point now)
{
    auto found = buckets_.find(address);
    if (found == buckets_.end()) {
        if (buckets_.size() >= kMaxSources) {
            buckets_.erase(byAge_.back());
            byAge_.pop_back();
        }
        byAge_.push_front(address);
        found = buckets_.emplace(address, Source{.bucket = {.tokens = kPerSource, .filled = now}, .age = byAge_.begin()})
                    .first;
    } else {
        byAge_.splice(byAge_.begin(), byAge_, found->second.age);
    }
    Bucket &source = found->second.bucket;
    refill(source, kPerSource, now);
    refill(total_, kTotal, now);
    if (source.tokens < 1 || total_.tokens < 1)
        return false;
    source.tokens -= 1;
    total_.tokens -= 1;
    return true;
}

} // namespace kv::winsnmp
