/*
 * Runs a RelayMonitor against scripted check functions and observes it through problem(), the
 * recovery callback and the log callback. The check and the callbacks share state with the test's
 * own thread, so the counters are atomic and the log sits behind a mutex.
 */
#include "server/relay_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

// A relay down for two checks, then up: one line per change, one wake-up when it answers
// again, and the last answer is what /healthz reads.
TEST(RelayMonitor, ReportsEachChangeAndWakesTheCourierOnceWhenTheRelayAnswersAgain) {
    const std::vector<std::optional<std::string>> answers{"refused", "refused", std::nullopt, std::nullopt,
                                                          std::nullopt};
    std::atomic<std::size_t> checks{0};
    std::atomic<int> recovered{0};
    std::mutex mutex;
    std::vector<std::string> log;
    std::optional<std::string> lastSeen = "unset";
    {
        RelayMonitor monitor(
            "relay:25",
            [&]() -> std::optional<std::string> {
                const std::size_t n = checks++;
                // Checks beyond the list repeat its last answer: n = 7 reads answers[4].
                return answers[std::min(n, answers.size() - 1)];
            },
            5ms, [&] { ++recovered; },
            [&](const std::string& line) {
                const std::lock_guard lock(mutex);
                log.push_back(line);
            });
        while (checks < answers.size() + 1) std::this_thread::sleep_for(1ms);
        lastSeen = monitor.problem();
    }
    EXPECT_EQ(lastSeen, std::nullopt);
    EXPECT_EQ(recovered, 1);
    // Read without the mutex, which relies on the monitor making no more callbacks once its scope
    // has ended.
    EXPECT_EQ(log, (std::vector<std::string>{"relay relay:25 does not answer: refused", "relay relay:25 answers"}));
}

TEST(RelayMonitor, IsNotHealthyBeforeItsFirstCheck) {
    std::atomic<bool> release{false};
    RelayMonitor monitor(
        "relay:25",
        [&]() -> std::optional<std::string> {
            while (!release) std::this_thread::sleep_for(1ms);
            return std::nullopt;
        },
        1h, [] {}, [](const std::string&) {});
    EXPECT_EQ(monitor.problem(), "relay relay:25 not checked yet");
    // Must be set before the test returns: the check loops until it sees this, and the monitor is
    // destroyed while release is still alive.
    release = true;
}

}  // namespace
}  // namespace lumesca::share_server
