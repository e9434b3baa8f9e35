#pragma once
#include <QImage>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/input.h"
#include "tests/support/app_fixture.h"

namespace lumesca::test {

// One thing a user, the device, the network or time does to the app.
struct MonkeyEvent {
    // DoubleTap: two taps at one point `seconds` apart. Settle: time enough for every motion
    // to end, then Back one level at a time to the main menu, and each section opened and
    // closed again from there.
    enum class Kind { Tap, DoubleTap, Drag, Key, Swipe, Type, Activate, Deactivate, Answer, Wait, Restart, Settle };
    Kind kind = Kind::Wait;
    double x = 0, y = 0;      // Tap, DoubleTap and Drag: where the finger goes down
    double toX = 0, toY = 0;  // Drag: where it comes up
    std::string aimedAt;      // Tap, DoubleTap: the element chosen, for the report ("" for a random point)
    DeviceKey key = DeviceKey::Other;
    int offset = 0;            // Swipe: -1 left, +1 right
    std::size_t input = 0;     // Type: index into monkeyInputs()
    bool replace = false;      // Type: everything in the entry is selected first
    bool inputMethod = false;  // Type: committed by the input method rather than as a key press
    bool answerOk = true;      // Answer: the oldest pending share request succeeds or fails
    double seconds = 0;        // Wait, and DoubleTap between its taps
    bool arm = true;           // Restart: the new run reports the architecture "ARM"

    // One line in the headless script's words where there is one ("tapat 240 400").
    std::string describe() const;
};

// What users type into the address field, bad inputs among them.
struct MonkeyInput {
    const char* label;
    std::string text;
};
const std::vector<MonkeyInput>& monkeyInputs();

// Where a monkey run starts.
struct MonkeySetup {
    bool arm = true;             // the first run reports "ARM" (keys and lifecycle live)
    bool storedProfile = false;  // a completed profile is stored before the first start
};

// One numbered case of a monkey test: the number starts its random stream.
struct MonkeyCase {
    unsigned number;
    MonkeySetup setup;
};
void PrintTo(const MonkeyCase& c, std::ostream* out);
// "Case7", for test names.
std::string monkeyCaseName(const MonkeyCase& c);

// A share client that answers only when told to; every form is encoded as the real
// client would encode it.
class MonkeyHttp : public HttpClient {
public:
    void postForm(const std::string& url, const FormVariables& vars,
                  std::function<void(const HttpResult&)> done) override;
    void answerOldest(bool ok);
    // A new run of the app: the requests of the ended one never answer.
    void dropPending() { pending_.clear(); }

private:
    std::vector<std::function<void(const HttpResult&)>> pending_;
};

// The app under a monkey: the real controller and scene on the virtual clock.
class MonkeyRun {
public:
    explicit MonkeyRun(const MonkeySetup& setup);

    // A random event that fits what is on screen now.
    MonkeyEvent randomEvent(std::mt19937& random);
    // Does the event, then checks the invariants: the broken one, or empty.
    std::string step(const MonkeyEvent& event);
    AppFixture& fixture() { return fixture_; }

private:
    // The problem the event itself shows (a commit of a choice not on screen, a section
    // that does not open on its first screen), or empty.
    std::string apply(const MonkeyEvent& event);
    std::string tap(double x, double y);
    std::string settleAndTour();
    void type(const MonkeyEvent& event);
    void restart(bool arm);
    void drawFrame();

    MonkeyHttp http_;
    AppFixture fixture_;
    QImage frame_{240, 400, QImage::Format_ARGB32_Premultiplied};
    bool wasBusy_ = false;
    int events_ = 0;
    bool hugeTyped_ = false;  // the 10 MB address comes at most once a run
};

struct MonkeyFailure {
    std::size_t eventIndex;  // the event after which the invariant broke
    std::string problem;
};

// Plays the events on a fresh app from `setup`; the first failure, if any.
std::optional<MonkeyFailure> replayMonkey(const MonkeySetup& setup, const std::vector<MonkeyEvent>& events);
// A shorter list that still fails the same way: the failing prefix, then events dropped
// greedily, for at most `budgetSeconds` of replays.
std::vector<MonkeyEvent> shrinkMonkey(const MonkeySetup& setup, std::vector<MonkeyEvent> events, double budgetSeconds);
// `count` events from a std::mt19937 started at the case number. Empty when every
// invariant held; otherwise the case number, the problem and the shortest event list
// found that repeats it.
std::string runMonkeyCase(const MonkeyCase& c, std::size_t count, double shrinkBudgetSeconds = 60);

}  // namespace lumesca::test
