/*
 * Checks how the courier takes mails from the spool, hands them to a relay and retries, drops or
 * moves them to the failed directory by the answer. A scripted relay stands in for SMTP and counts
 * its calls, while the spool's directories show where each mail ended up. The courier works on
 * threads of its own, so the tests poll for a result with a deadline. Spool, relay and log are
 * declared before the courier, so they outlive it.
 */
#include "server/courier.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;
using Kind = SendResult::Kind;

TEST(RetryDelay, DoublesFromTheFirstUpToTheLongest) {
    const RetryPolicy policy{60s, 1h, 48h};
    // The wait is the first one doubled for each further failure: the sixth gives 60 s times 32,
    // or 1920 s, and the seventh would give 3840 s and is held to the hour. The count of 100000
    // shows that the doubling must not overflow.
    const std::vector<std::pair<int, std::chrono::milliseconds>> cases{
        {1, 60s}, {2, 120s}, {3, 240s}, {6, 1920s}, {7, 1h}, {40, 1h}, {100000, 1h}};
    for (const auto& [failures, delay] : cases) EXPECT_EQ(retryDelay(policy, failures), delay) << failures;
}

// A relay scripted per attempt: each call takes the next outcome, the last one repeats.
class ScriptedRelay {
public:
    // The script needs at least one outcome, as each call reads the front of the queue.
    explicit ScriptedRelay(std::deque<Kind> outcomes) : outcomes_(std::move(outcomes)) {}
    SendResult operator()(const Mail& mail) {
        // The courier's workers call this while the test's thread reads attempts(), so both take
        // the lock.
        const std::lock_guard lock(mutex_);
        recipients_.push_back(mail.recipient);
        const Kind kind = outcomes_.front();
        if (outcomes_.size() > 1) outcomes_.pop_front();
        return {kind, kind == Kind::Sent ? "" : "scripted"};
    }
    std::size_t attempts() const {
        const std::lock_guard lock(mutex_);
        return recipients_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<Kind> outcomes_;
    std::vector<std::string> recipients_;
};

bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The condition is tested before the clock, so it gets one more try after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Each script against a mail already in the spool at the start: where the mail ends up and
// how often the relay was asked.
TEST(Courier, SettlesEachMailByWhatTheRelayAnswered) {
    struct Case {
        const char* name;
        std::deque<Kind> outcomes;
        std::chrono::seconds giveUpAfter;
        std::size_t attempts;
        std::size_t failed;
    };
    const std::vector<Case> cases{
        {"sent at once", {Kind::Sent}, 60s, 1, 0},
        {"temporary twice", {Kind::Temporary, Kind::Temporary, Kind::Sent}, 60s, 3, 0},
        {"permanent", {Kind::Permanent}, 60s, 1, 1},
        {"temporary past its time", {Kind::Temporary}, 0s, 1, 1},
    };
    for (const Case& c : cases) {
        const testing::TempDir dir;
        Spool spool(dir.path());
        // Added before the courier exists and not posted to it, so the courier has to find it in
        // the spool by itself.
        spool.add({"s@lumesca.example", "r@example.com", "x\r\n"});
        ScriptedRelay relay(c.outcomes);
        std::vector<std::string> log;
        std::mutex logMutex;
        {
            // With waits of 10 ms doubling up to 40 ms, "temporary twice" retries after about 10
            // and 20 ms. A giveUpAfter of 0 s makes the first temporary failure final.
            Courier courier(
                spool, [&](const Mail& mail) { return relay(mail); }, {10ms, 40ms, c.giveUpAfter}, 2,
                [&](const std::string& line) {
                    const std::lock_guard lock(logMutex);
                    log.push_back(line);
                });
            ASSERT_TRUE(eventually([&] { return spool.queued().empty(); })) << c.name;
            std::this_thread::sleep_for(100ms);  // more than the longest wait: a stray retry shows
        }
        EXPECT_EQ(relay.attempts(), c.attempts) << c.name;
        EXPECT_EQ(testing::filesIn(spool.failedDir()).size(), c.failed) << c.name;
        // The log is read without its lock, which relies on the courier's destructor at the end of
        // the block above having ended its workers.
        const bool loggedFailure = std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("failed ", 0) == 0 && line.find("scripted") != std::string::npos;
        });
        EXPECT_EQ(loggedFailure, c.failed == 1) << c.name;
    }
}

TEST(Courier, MovesAFileThatIsNoSpooledMailToFailedUnsent) {
    const testing::TempDir dir;
    Spool spool(dir.path());
    // Named as of now, so that it is not simply past its time.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::ofstream(dir.path() / "new" / (std::to_string(now.count()) + ".stray")) << "Subject: not ours\r\n\r\n";
    // This relay would accept whatever it is given, so zero attempts shows that the file was not
    // offered to it.
    ScriptedRelay relay({Kind::Sent});
    {
        const Courier courier(spool, [&](const Mail& mail) { return relay(mail); }, {}, 1, [](const std::string&) {});
        EXPECT_TRUE(eventually([&] { return spool.queued().empty(); }));
    }
    EXPECT_EQ(testing::filesIn(spool.failedDir()).size(), 1u);
    EXPECT_EQ(relay.attempts(), 0u);
}

// When the relay answers again, mails waiting out a long retry go at once.
TEST(Courier, RetryAllNowSendsWaitingMailsAtOnce) {
    const testing::TempDir dir;
    Spool spool(dir.path());
    ScriptedRelay relay({Kind::Temporary, Kind::Sent});
    // With a first wait of an hour, a second attempt inside the test's 10 s deadline has to come
    // from retryAllNow.
    Courier courier(spool, [&](const Mail& mail) { return relay(mail); }, {1h, 1h, 48h}, 1, [](const std::string&) {});
    courier.post(spool.add({"s@lumesca.example", "r@example.com", "x\r\n"}));
    ASSERT_TRUE(eventually([&] { return relay.attempts() == 1; }));
    // The relay counts an attempt before it returns its answer; the pause gives the courier time
    // to handle that answer and set the mail waiting.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(spool.queued().size(), 1u);
    courier.retryAllNow();
    EXPECT_TRUE(eventually([&] { return spool.queued().empty(); }));
    EXPECT_EQ(relay.attempts(), 2u);
}

}  // namespace
}  // namespace lumesca::share_server
