#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/access_log.h"
#include "server/smtp.h"
#include "server/spool.h"

namespace lumesca::share_server {

// When a mail that could not be handed on is tried again: first after `first`, each wait
// twice the one before up to `longest`, until the mail has waited `giveUpAfter` since it
// was accepted.
struct RetryPolicy {
    std::chrono::milliseconds first{std::chrono::seconds{60}};
    std::chrono::milliseconds longest{std::chrono::hours{1}};
    std::chrono::seconds giveUpAfter{std::chrono::hours{48}};
};

// The wait after the given number of failed attempts (1 or more).
std::chrono::milliseconds retryDelay(const RetryPolicy& policy, int failures);

using Send = std::function<SendResult(const Mail&)>;

// The delivery loop: hands every mail of the spool on, those there at the start first,
// on a few threads of its own. A sent mail leaves the spool; one refused for good, or
// still not sent once its time is up, moves to failed/ with the reason logged; any other
// failure is tried again later.
class Courier {
public:
    Courier(Spool& spool, Send send, RetryPolicy policy, std::size_t workers, LogSink log);
    // Lets the attempts under way end; what is left stays in the spool for the next start.
    ~Courier();
    Courier(const Courier&) = delete;
    Courier& operator=(const Courier&) = delete;

    // A mail just added to the spool.
    void post(const std::string& name);
    // Every waiting mail is due now, as when the relay answers again.
    void retryAllNow();

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string name;
        int failures = 0;
    };

    void work();
    void attempt(Entry entry);
    void retryLater(Entry entry, const std::string& reason);
    void giveUp(const std::string& name, const std::string& reason);
    void schedule(Clock::time_point due, Entry entry);

    Spool& spool_;
    Send send_;
    RetryPolicy policy_;
    LogSink log_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, Entry> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace lumesca::share_server
