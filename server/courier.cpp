/*
 * Takes mails from the spool to the send function on worker threads that share one map, waiting_,
 * ordered by due time. A worker removes the first due entry under the mutex and attempts it
 * unlocked, so a slow send does not hold up the others. The attempt ends with the mail removed,
 * moved to the failed directory, dropped if the spool no longer holds it, or scheduled again with
 * a higher failure count.
 */
#include "server/courier.h"

#include <algorithm>

namespace lumesca::share_server {

std::chrono::milliseconds retryDelay(const RetryPolicy& policy, int failures) {
    auto delay = policy.first;
    // Doubling stops at the limit, so many failures cannot overflow the delay. With the default
    // policy, failures 1, 2 and 3 give 60, 120 and 240 s, and the seventh reaches 3840 s, cut to
    // 3600 s.
    for (int i = 1; i < failures && delay < policy.longest; ++i) delay *= 2;
    return std::min(delay, policy.longest);
}

Courier::Courier(Spool& spool, Send send, RetryPolicy policy, std::size_t workers, LogSink log)
    : spool_(spool), send_(std::move(send)), policy_(policy), log_(std::move(log)) {
    const auto now = Clock::now();
    // No lock is needed, as no worker runs yet. Failure counts begin at 0 again after a restart.
    for (auto& name : spool_.queued()) waiting_.emplace(now, Entry{std::move(name)});
    if (!waiting_.empty()) log_("resuming " + std::to_string(waiting_.size()) + " spooled mails");
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) workers_.emplace_back([this] { work(); });
}

Courier::~Courier() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, or a worker between its check and its wait could miss the wake-up
        // and block the join.
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void Courier::post(const std::string& name) { schedule(Clock::now(), Entry{name}); }

void Courier::retryAllNow() {
    {
        const std::lock_guard lock(mutex_);
        std::multimap<Clock::time_point, Entry> due;
        const auto now = Clock::now();
        // Keys of a map cannot be changed in place, so it is rebuilt; entries already overdue keep
        // their earlier times and stay in front.
        for (auto& [when, entry] : waiting_) due.emplace(std::min(when, now), std::move(entry));
        waiting_.swap(due);
    }
    changed_.notify_all();
}

void Courier::schedule(Clock::time_point due, Entry entry) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.emplace(due, std::move(entry));
    }
    changed_.notify_one();
}

void Courier::work() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto first = waiting_.begin();
        if (first->first > Clock::now()) {
            // An earlier mail or a stop can end this wait, so the loop looks at everything afresh.
            changed_.wait_until(lock, first->first);
            continue;
        }
        Entry entry = std::move(first->second);
        waiting_.erase(first);
        lock.unlock();
        // Copied because the entry is moved away before the handler needs its name.
        const std::string name = entry.name;
        try {
            attempt(std::move(entry));
        } catch (const std::exception& error) {
            // The spool itself failed; the mail stays on disk for the next start.
            log_("spool error for " + name + ": " + error.what());
        }
        lock.lock();
    }
}

void Courier::attempt(Entry entry) {
    Mail mail;
    try {
        mail = spool_.load(entry.name);
    } catch (const NotASpooledMail& error) {
        return giveUp(entry.name, error.what());
    } catch (const std::exception& error) {
        // Gone when the operator took it out; unreadable for now (no file descriptor left,
        // say) otherwise.
        if (spool_.holds(entry.name)) retryLater(std::move(entry), error.what());
        return;
    }
    SendResult result;
    try {
        result = send_(mail);
    } catch (const std::exception& error) {
        result = {SendResult::Kind::Temporary, error.what()};
    }
    switch (result.kind) {
    case SendResult::Kind::Sent:
        spool_.remove(entry.name);
        log_("delivered " + entry.name);
        return;
    case SendResult::Kind::Permanent:
        return giveUp(entry.name, "refused: " + result.reason);
    case SendResult::Kind::Temporary:
        return retryLater(std::move(entry), result.reason);
    }
}

void Courier::retryLater(Entry entry, const std::string& reason) {
    ++entry.failures;
    // The age comes from the mail's name by wall clock, so a restart does not extend its time; the
    // steady clock only sets when the next attempt is due.
    const auto waited = std::chrono::system_clock::now() - Spool::acceptedAt(entry.name);
    if (waited >= policy_.giveUpAfter) {
        return giveUp(entry.name, "not sent after " + std::to_string(entry.failures) + " attempts: " + reason);
    }
    const auto delay = retryDelay(policy_, entry.failures);
    log_("deferred " + entry.name + " (attempt " + std::to_string(entry.failures) + ", next in " +
         std::to_string(delay.count()) + " ms): " + reason);
    schedule(Clock::now() + delay, std::move(entry));
}

void Courier::giveUp(const std::string& name, const std::string& reason) {
    spool_.fail(name);
    log_("failed " + name + ", moved to " + spool_.failedDir().string() + ": " + reason);
}

}  // namespace lumesca::share_server
