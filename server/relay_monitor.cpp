/*
 * Runs a relay check in a loop on its own thread and keeps the latest result for problem() to read
 * under the mutex. Each round checks, records, then sleeps until the interval ends or the
 * destructor asks it to stop.
 */
#include "server/relay_monitor.h"

namespace lumesca::share_server {

// thread_ is declared last in the class, so everything run() uses is initialised before it starts.
RelayMonitor::RelayMonitor(std::string relay, Check check, std::chrono::milliseconds every,
                           std::function<void()> recovered, LogSink log)
    : relay_(std::move(relay)),
      check_(std::move(check)),
      every_(every),
      recovered_(std::move(recovered)),
      log_(std::move(log)),
      thread_([this] { run(); }) {}

RelayMonitor::~RelayMonitor() {
    {
        // Set under the mutex so that run() cannot miss the wake-up between testing the flag and
        // going to sleep. The join still waits for a check in progress.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

std::optional<std::string> RelayMonitor::problem() const {
    const std::lock_guard lock(mutex_);
    if (!checked_) return "relay " + relay_ + " not checked yet";
    return problem_;
}

void RelayMonitor::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Released during the check so that problem() never waits for a slow relay.
        lock.unlock();
        std::optional<std::string> found;
        try {
            found = check_();
        } catch (const std::exception& error) {
            found = error.what();
        }
        record(std::move(found));
        lock.lock();
        stop_.wait_for(lock, every_, [this] { return stopping_; });
    }
}

void RelayMonitor::record(std::optional<std::string> found) {
    std::optional<std::string> problem;
    if (found) problem = "relay " + relay_ + " does not answer: " + *found;
    bool answersAgain = false;
    {
        const std::lock_guard lock(mutex_);
        // The first result is logged either way; later ones only when the text differs, so a new
        // reason for failing counts as a change.
        if (!checked_ || problem != problem_) log_(problem ? *problem : "relay " + relay_ + " answers");
        answersAgain = checked_ && problem_ && !problem;
        problem_ = std::move(problem);
        checked_ = true;
    }
    // Called without the lock, so the callback may itself call problem(). A first check that
    // succeeds is no recovery.
    if (answersAgain && recovered_) recovered_();
}

}  // namespace lumesca::share_server
