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
    Bucket *source = sources_.find(address);
    if (!source)
        source = &sources_.put(address, Bucket{.tokens = kPerSource, .filled = now});
    refill(*source, kPerSource, now);
    refill(total_, kTotal, now);
    if (source->tokens < 1 || total_.tokens < 1)
        return false;
    source->tokens -= 1;
    total_.tokens -= 1;
    return true;
}

} // namespace kv::winsnmp
