#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/access_log.h"
#include "server/rate_limit.h"

struct redisContext;
struct redisReply;

namespace lumesca::share_server {

// Rate limits kept in Redis, so that every instance sharing it counts the same events and a
// restart forgets none. Each decision is one Lua script, so two instances can never both take
// the last place in a window; the window runs on Redis's clock, the one clock they share.
class RedisRates {
public:
    // url: redis://HOST:PORT. Connects on first use.
    RedisRates(const std::string& url, LogSink log);
    ~RedisRates();
    RedisRates(const RedisRates&) = delete;
    RedisRates& operator=(const RedisRates&) = delete;

    // The same rule as RateLimiter::allow for key, or nothing when Redis did not answer; then it
    // is not asked again for a second, so that a dead store costs requests no time.
    std::optional<bool> allow(std::string_view key, const RateLimit& limit);
    // Takes back the latest event counted for key; false when Redis did not answer.
    bool refund(std::string_view key);
    // Asks Redis whether it is there (at most once a second while it is not); for health checks.
    bool ping();

private:
    // The reply to one command of the expected type, or null once the connection failed.
    redisReply* command(std::vector<const char*> argv, int expectedType);
    // Whether one command got its reply, the reply itself not wanted.
    bool answered(std::vector<const char*> argv, int expectedType);
    bool connect();
    void lost(const std::string& reason);

    std::string host_;
    int port_ = 0;
    LogSink log_;
    std::mutex mutex_;
    redisContext* context_ = nullptr;
    std::chrono::steady_clock::time_point retryAt_{};
    std::atomic<bool> reachable_{true};
    std::string instance_;  // tells this instance's events from others' at the same millisecond
    unsigned long long counter_ = 0;
};

}  // namespace lumesca::share_server
