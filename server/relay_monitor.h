#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "server/access_log.h"

namespace lumesca::share_server {

// Asks the relay whether it answers, at once and then every `every`, on a thread of its
// own, and keeps the last answer for /healthz. Logs each change; `recovered` runs each time
// the relay answers after it did not.
class RelayMonitor {
public:
    using Check = std::function<std::optional<std::string>()>;  // the problem, or none

    RelayMonitor(std::string relay, Check check, std::chrono::milliseconds every, std::function<void()> recovered,
                 LogSink log);
    ~RelayMonitor();
    RelayMonitor(const RelayMonitor&) = delete;
    RelayMonitor& operator=(const RelayMonitor&) = delete;

    // What the last check found wrong; none when the relay answered.
    std::optional<std::string> problem() const;

private:
    void run();
    void record(std::optional<std::string> problem);

    std::string relay_;
    Check check_;
    std::chrono::milliseconds every_;
    std::function<void()> recovered_;
    LogSink log_;
    mutable std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    bool checked_ = false;
    std::optional<std::string> problem_;
    std::thread thread_;
};

}  // namespace lumesca::share_server
