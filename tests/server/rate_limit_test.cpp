/*
 * Drives the limiter with made-up time points instead of sleeping, so the results depend on the
 * times handed to allow and not on the speed of the machine. The tests cover the sliding window,
 * refused events and the cap on remembered keys.
 */
#include "server/rate_limit.h"

#include <gtest/gtest.h>

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;
const RateLimiter::Clock::time_point t0{};

TEST(RateLimit, AllowsCountPerSlidingWindow) {
    RateLimiter limiter({2, 60s});
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("a", t0 + 30s));
    EXPECT_FALSE(limiter.allow("a", t0 + 59s));
    EXPECT_TRUE(limiter.allow("b", t0 + 59s)) << "keys are counted apart";
    EXPECT_TRUE(limiter.allow("a", t0 + 60s)) << "the first event left the window";
    EXPECT_FALSE(limiter.allow("a", t0 + 61s));
    // At 90s the event from 30s is exactly 60s old and no longer counts, which leaves the one from
    // 60s and room for a second.
    EXPECT_TRUE(limiter.allow("a", t0 + 90s));
}

TEST(RateLimit, RefusedEventsDoNotExtendTheBlock) {
    RateLimiter limiter({1, 10s});
    EXPECT_TRUE(limiter.allow("a", t0));
    // Were refusals recorded as events, the one at 9s would still block the key at 10s.
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::seconds{i}));
    EXPECT_TRUE(limiter.allow("a", t0 + 10s));
}

TEST(RateLimit, BoundsTheKeysItRemembers) {
    RateLimiter limiter({1, 10s}, 2);
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0));
    EXPECT_FALSE(limiter.allow("c", t0 + 1s)) << "full of active keys";
    EXPECT_TRUE(limiter.allow("c", t0 + 10s)) << "idle keys are forgotten to make room";
    EXPECT_FALSE(limiter.allow("c", t0 + 11s));
}

}  // namespace
}  // namespace lumesca::share_server
