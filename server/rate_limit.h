#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumesca::share_server {

struct RateLimit {
    std::size_t count = 1;
    std::chrono::seconds window{60};
};

// A sliding window per key: at most count accepted events within any window. Thread-safe.
// The number of keys it remembers is bounded; when that many are active at once it refuses
// new keys rather than grow.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(RateLimit limit, std::size_t maxKeys = 100000);

    // Counts one event for key and says whether it is within the limit; a refused event is
    // not counted, so a client that keeps knocking is let in again once its window passes.
    bool allow(const std::string& key, Clock::time_point now);

    // Takes back the latest event counted for key, as when what it allowed did not happen.
    void refund(const std::string& key);

private:
    void forgetIdleKeys(Clock::time_point now);

    RateLimit limit_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
};

}  // namespace lumesca::share_server
