/*
 * Keeps, per key, the times of accepted events, oldest first, under one mutex. allow() drops those
 * that have left the window and counts the rest; refund() removes the newest.
 */
#include "server/rate_limit.h"

#include <iterator>

namespace lumesca::share_server {

RateLimiter::RateLimiter(RateLimit limit, std::size_t maxKeys) : limit_(limit), maxKeys_(maxKeys) {}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    auto found = events_.find(key);
    if (found == events_.end()) {
        // The sweep over all keys runs only when the table is full and a new key arrives.
        if (events_.size() >= maxKeys_) forgetIdleKeys(now);
        if (events_.size() >= maxKeys_) return false;
        found = events_.emplace(key, std::deque<Clock::time_point>{}).first;
    }
    std::deque<Clock::time_point>& times = found->second;
    while (!times.empty() && now - times.front() >= limit_.window) times.pop_front();
    // With count 2, window 60 s and events at 0 and 30, a call at 59 is refused; at 60 the first
    // event has left and the call passes.
    if (times.size() >= limit_.count) return false;
    times.push_back(now);
    return true;
}

void RateLimiter::refund(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto found = events_.find(key);
    if (found != events_.end() && !found->second.empty()) found->second.pop_back();
}

void RateLimiter::forgetIdleKeys(Clock::time_point now) {
    for (auto it = events_.begin(); it != events_.end();) {
        // The newest event is last, so once it has left the window all have.
        const bool idle = it->second.empty() || now - it->second.back() >= limit_.window;
        it = idle ? events_.erase(it) : std::next(it);
    }
}

}  // namespace lumesca::share_server
