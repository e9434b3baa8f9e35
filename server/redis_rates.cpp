/*
 * Counts rate-limited events in Redis over one lazily opened connection, guarded by a mutex. Each
 * call goes through command(), which connects if needed, sends, and checks the reply's type; any
 * failure ends in lost(), which drops the connection and starts a pause before the next attempt.
 * Callers get an empty or false result then, so they can tell a store that gave no answer from a
 * refusal.
 */
#include "server/redis_rates.h"

#include <hiredis/hiredis.h>

#include <random>

namespace lumesca::share_server {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds the connection attempt and, separately, the waits of later commands. Other callers wait
// on the mutex meanwhile.
constexpr std::chrono::milliseconds kRedisTimeout{250};
constexpr std::chrono::seconds kRetryAfterFailure{1};

// A sliding window per key in a sorted set of event times (ms), as RateLimiter keeps it.
constexpr const char* kAllowScript = R"lua(
local now = redis.call('TIME')
local ms = tonumber(now[1]) * 1000 + math.floor(tonumber(now[2]) / 1000)
local window = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', ms - window)
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[2]) then return 0 end
redis.call('ZADD', KEYS[1], ms, ARGV[3])
redis.call('PEXPIRE', KEYS[1], window)
return 1
)lua";

// Splits into whole seconds and microseconds: 250 ms becomes 0 and 250000, 1500 ms becomes 1 and
// 500000.
timeval toTimeval(std::chrono::milliseconds duration) {
    return {static_cast<time_t>(duration.count() / 1000), static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

std::string randomHex() {
    std::random_device random;
    // Two 32-bit numbers as 8 hex digits each, plus the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

}  // namespace

RedisRates::RedisRates(const std::string& url, LogSink log) : log_(std::move(log)), instance_(randomHex()) {
    // The prefix is cut by length without a check, and a port must follow. Splitting at the last
    // colon handles IPv6: "[::1]:6379" gives "[::1]", then "::1" without brackets, and port 6379.
    const std::string address = url.substr(std::string_view("redis://").size());
    const std::size_t colon = address.rfind(':');
    host_ = address.substr(0, colon);
    if (host_.size() >= 2 && host_.front() == '[') host_ = host_.substr(1, host_.size() - 2);
    port_ = std::stoi(address.substr(colon + 1));
}

RedisRates::~RedisRates() {
    if (context_) redisFree(context_);
}

bool RedisRates::connect() {
    if (context_) return true;
    if (Clock::now() < retryAt_) return false;
    context_ = redisConnectWithTimeout(host_.c_str(), port_, toTimeval(kRedisTimeout));
    // hiredis returns null when it cannot allocate a context, and otherwise a context with err
    // set; lost() frees the latter.
    if (!context_ || context_->err) {
        lost(context_ ? context_->errstr : "cannot connect");
        return false;
    }
    redisSetTimeout(context_, toTimeval(kRedisTimeout));
    return true;
}

// The reason is a string of its own, so it outlives the context freed here.
void RedisRates::lost(const std::string& reason) {
    if (context_) redisFree(context_);
    context_ = nullptr;
    retryAt_ = Clock::now() + kRetryAfterFailure;
    // exchange returns the previous state, so one outage logs one line however many attempts fail.
    if (reachable_.exchange(false)) {
        log_("rate_limit_store unreachable (" + reason + "): limits are this instance's own until it answers");
    }
}

redisReply* RedisRates::command(std::vector<const char*> argv, int expectedType) {
    if (!connect()) return nullptr;
    // Without a list of lengths hiredis measures each argument with strlen, so all of them must be
    // null-terminated.
    auto* reply =
        static_cast<redisReply*>(redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), nullptr));
    // An error reply or one of an unexpected type also counts as a failure and drops the
    // connection, even though Redis did answer.
    if (!reply || reply->type != expectedType) {
        lost(reply && reply->type == REDIS_REPLY_ERROR ? reply->str : context_->errstr);
        if (reply) freeReplyObject(reply);
        return nullptr;
    }
    if (!reachable_.exchange(true)) log_("rate_limit_store answers again: limits are shared");
    return reply;
}

std::optional<bool> RedisRates::allow(std::string_view key, const RateLimit& limit) {
    // The script reckons in milliseconds: a window of 60 s is sent as "60000".
    const std::string window = std::to_string(std::chrono::milliseconds(limit.window).count());
    const std::string count = std::to_string(limit.count);
    const std::string keyText(key);
    const std::lock_guard lock(mutex_);
    // Members of a sorted set are unique, so a repeated one would not count as a new event. The
    // counter is a plain integer and is only advanced under the lock.
    const std::string member = instance_ + "-" + std::to_string(++counter_);
    redisReply* reply = command({"EVAL", kAllowScript, "1", keyText.c_str(), window.c_str(), count.c_str(),
                                 member.c_str()}, REDIS_REPLY_INTEGER);
    if (!reply) return std::nullopt;
    const bool allowed = reply->integer == 1;
    freeReplyObject(reply);
    return allowed;
}

bool RedisRates::answered(std::vector<const char*> argv, int expectedType) {
    const std::lock_guard lock(mutex_);
    redisReply* reply = command(std::move(argv), expectedType);
    if (reply) freeReplyObject(reply);
    return reply != nullptr;
}

bool RedisRates::refund(std::string_view key) {
    const std::string keyText(key);
    // Removes the member with the highest time, which may come from another instance. A missing
    // key gives an empty array, which still counts as answered.
    return answered({"ZPOPMAX", keyText.c_str()}, REDIS_REPLY_ARRAY);
}

bool RedisRates::ping() { return answered({"PING"}, REDIS_REPLY_STATUS); }

}  // namespace lumesca::share_server
