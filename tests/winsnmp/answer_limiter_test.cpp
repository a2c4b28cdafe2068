// The hub's answer limits: per source address, in all, and the bound on the sources kept.
#include "platform/winsnmp/answer_limiter.h"

#include <gtest/gtest.h>

using kv::winsnmp::AnswerLimiter;
using namespace std::chrono_literals;

namespace {

int allowed(AnswerLimiter &limiter, const std::string &address, int tries, AnswerLimiter::Clock::time_point at)
{
    int count = 0;
    for (int i = 0; i < tries; ++i)
        count += limiter.allow(address, at) ? 1 : 0;
    return count;
}

} // namespace

TEST(AnswerLimiter, OneSourceGetsItsBurstThenItsRate)
{
    AnswerLimiter limiter;
    const auto start = AnswerLimiter::Clock::now();
    EXPECT_EQ(allowed(limiter, "198.18.0.1", 2000, start), 100);
    // Half a second refills half the bucket, no more; another source is not held back.
    EXPECT_EQ(allowed(limiter, "198.18.0.1", 2000, start + 500ms), 50);
    EXPECT_EQ(allowed(limiter, "198.18.0.2", 10, start + 500ms), 10);
    // Idle for long, the bucket is full again, never fuller.
    EXPECT_EQ(allowed(limiter, "198.18.0.1", 2000, start + 60s), 100);
}

TEST(AnswerLimiter, AllSourcesTogetherAreHeldToTheTotal)
{
    AnswerLimiter limiter;
    const auto start = AnswerLimiter::Clock::now() + 10s; // the total bucket is full by then
    int count = 0;
    for (int source = 0; source < 50; ++source)
        count += allowed(limiter, "198.18.1." + std::to_string(source), 100, start);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(allowed(limiter, "198.18.2.1", 10, start), 0);
    EXPECT_EQ(allowed(limiter, "198.18.2.1", 10, start + 5ms), 5);
}

TEST(AnswerLimiter, ForgedSourcesDoNotGrowTheTable)
{
    AnswerLimiter limiter;
    auto at = AnswerLimiter::Clock::now();
    limiter.allow("198.18.0.1", at);
    for (int source = 0; source < 3 * static_cast<int>(AnswerLimiter::kMaxSources); ++source)
        limiter.allow("198.19." + std::to_string(source / 256) + "." + std::to_string(source % 256), at);
    EXPECT_EQ(limiter.sources(), AnswerLimiter::kMaxSources);
}
