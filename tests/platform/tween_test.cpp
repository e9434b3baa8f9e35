/*
 * Drives TweenEngine by hand: time passes only through advance, so the tests need no real waiting
 * and can compute each value exactly. Tweens write to Box and frame animations to Strip, which
 * record what they receive, while completions log their order and time. The tests cover
 * replacement, delays, chained completions and the idle and busy states, then compare runs cut
 * into different steps. The last ones turn on reduced motion, which changes what is seen but must
 * keep the end values and the completion times.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/tween_engine.h"

namespace lumesca {
namespace {

// Setters store what they get without clamping, so the tests see exactly what the engine wrote.
// The defaults, x 0 and alpha 1, are the start values wherever a test sets none.
struct Box : TweenTarget {
    double x = 0, alpha = 1;
    ColorTransform tint;
    double tweenX() const override { return x; }
    void setTweenX(double v) override { x = v; }
    double tweenAlpha() const override { return alpha; }
    void setTweenAlpha(double v) override { alpha = v; }
    ColorTransform tweenTint() const override { return tint; }
    void setTweenTint(const ColorTransform& c) override { tint = c; }
};

struct Strip : FrameTarget {
    std::vector<int> shown;
    int frameCount() const override { return 5; }
    // Ten frames a second makes each frame last 0.1 s.
    double frameRate() const override { return 10; }
    void showFrame(int f) override { shown.push_back(f); }
};

TEST(TweenEngine, StartingATweenDropsEveryEarlierTweenOfThatTargetWithItsCompletion) {
    TweenEngine engine;
    Box a;
    bool xDone = false, alphaDone = false;
    engine.tweenX(a, 100, 1.0, 0, [&] { xDone = true; });
    engine.advance(0.5);
    const double xWhenReplaced = a.x;
    // Replacement goes by target, not by property: an alpha tween drops the x tween, and x stays
    // where it was at 0.5 s.
    engine.tweenAlpha(a, 0, 0.5, 0, [&] { alphaDone = true; });
    engine.advance(2.0);
    EXPECT_FALSE(xDone);
    EXPECT_TRUE(alphaDone);
    EXPECT_DOUBLE_EQ(a.x, xWhenReplaced);
    EXPECT_DOUBLE_EQ(a.alpha, 0);
}

// What keeps a screen from taking taps: a slide, or a fade from or to nothing, running or
// still in its delay; not a wait in place, a dimming, a tint or a tween that has ended.
// Idle time, in which what a tap brings in is rendered ahead: nothing changes on screen,
// though a timer (a wait, or a tween still in its delay) may be pending.
TEST(TweenEngine, MovesWhileSlidingOrFadingInOrOutAndRestsWhileNothingChanges) {
    // Each tween lasts 0.5 s and is inspected `after` seconds from its start, delay included. The
    // two answers are independent: a slide in its delay both moves and is at rest, while a dimming
    // does neither.
    const struct {
        const char* what;
        TweenProperty property;
        double from, to, delay, after;
        bool moves, atRest;
    } cases[] = {
        {"a slide", TweenProperty::X, 480, 0, 0, 0.25, true, false},
        {"a slide still in its delay", TweenProperty::X, 480, 0, 0.25, 0.1, true, true},
        {"a slide that has ended", TweenProperty::X, 480, 0, 0, 0.6, false, true},
        {"a wait where it is", TweenProperty::X, 0, 0, 0, 0.25, false, true},
        {"a fade in from nothing", TweenProperty::Alpha, 0, 1, 0, 0.25, true, false},
        {"a fade out to nothing", TweenProperty::Alpha, 1, 0, 0, 0.25, true, false},
        {"a dimming between visible opacities", TweenProperty::Alpha, 0.25, 1, 0, 0.25, false, false},
        {"an opacity held as a wait, in its delay", TweenProperty::Alpha, 1, 1, 0.5, 0.25, false, true},
        {"an opacity held as a wait", TweenProperty::Alpha, 1, 1, 0, 0.25, false, true},
    };
    for (const auto& c : cases) {
        TweenEngine engine;
        Box box;
        (c.property == TweenProperty::X ? box.x : box.alpha) = c.from;
        engine.start(TweenRequest{&box, c.property, c.to, {}, 0.5, {}}, c.delay);
        engine.advance(c.after);
        EXPECT_EQ(engine.moves(box), c.moves) << c.what;
        EXPECT_EQ(engine.atRest(), c.atRest) << c.what;
    }
    TweenEngine engine;
    Box box;
    engine.tweenTint(box, ColorTransform::tint(0xff0000), 0.5);
    EXPECT_FALSE(engine.moves(box)) << "a tint";
    engine.advance(0.25);
    EXPECT_FALSE(engine.atRest()) << "a tint";
    Strip strip;
    engine.playFrames(strip, 1);
    // By now 0.55 s have passed and the 0.5 s tint is over, so only the frames can keep the engine
    // from rest: the fifth is due 0.4 s after the first.
    engine.advance(0.3);
    EXPECT_FALSE(engine.atRest()) << "frames playing";
}

TEST(TweenEngine, ATweenInADelayedGroupCountsAsStartedWhenTheGroupIsSetUp) {
    TweenEngine engine;
    Box a, b;
    a.x = 480;
    std::vector<std::string> log;
    engine.startGroup(0.25, {TweenRequest{&a, TweenProperty::X, 0, {}, 0.5, [&] { log.push_back("a"); }},
                             TweenRequest{&b, TweenProperty::X, -480, {}, 0.5, [&] { log.push_back("b"); }}});
    engine.advance(0.1);
    // Still waiting in its delay, yet replaced: a later tween of `a` drops it.
    engine.tweenX(a, 240, 0.5, 0, [&] { log.push_back("a2"); });
    // a2 runs from 0.1 to 0.6 s and b from 0.25 to 0.75 s, hence the order below.
    engine.advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b"}));
    EXPECT_DOUBLE_EQ(a.x, 240);
    EXPECT_DOUBLE_EQ(b.x, -480);
}

TEST(TweenEngine, StoppingDropsTweensWithoutTheirCompletion) {
    TweenEngine engine;
    Box a;
    bool done = false;
    engine.tweenX(a, 10, 1.0, 0.5, [&] { done = true; });
    engine.stop(a);
    // Beyond the 1.5 s of delay and duration, so a tween that survived the stop would have
    // completed.
    engine.advance(2);
    EXPECT_FALSE(done);
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_FALSE(engine.busy());
}

TEST(TweenEngine, EasesOutQuadraticallyAndReadsTheStartValueWhenTheDelayEnds) {
    TweenEngine engine;
    Box a;
    engine.tweenX(a, 100, 1.0, 0.5);
    a.x = 20;  // moved while the tween waits
    engine.advance(1.0);  // halfway through the tween
    // Half the time gives 1 - 0.5 * 0.5 = 0.75 of the way, so x is 80. Had the start been read at
    // the call, when x was 0, it would be 75.
    EXPECT_DOUBLE_EQ(a.x, 20 + 80 * 0.75);
    engine.advance(0.5);
    EXPECT_DOUBLE_EQ(a.x, 100);
}

TEST(TweenEngine, ZeroDurationAppliesAtOnce) {
    TweenEngine engine;
    Box a;
    bool done = false;
    // The completion runs before this call returns, with no advance, so callers must be ready for
    // it that early.
    engine.tweenTint(a, ColorTransform{{0, 0, 0}, {10, 20, 30}}, 0, 0, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(a.tint.offset[2], 30);
    EXPECT_FALSE(engine.busy());
}

TEST(TweenEngine, TintTweensInterpolateMultiplierAndOffset) {
    TweenEngine engine;
    Box a;
    engine.tweenTint(a, ColorTransform{{0, 0, 0}, {200, 100, 0}}, 1.0);
    // Eased progress is 0.75 here: the multiplier falls from 1 to 0.25, and the offsets rise from
    // 0 to 150 and 75.
    engine.advance(0.5);
    EXPECT_NEAR(a.tint.mult[0], 0.25, 1e-9);
    EXPECT_NEAR(a.tint.offset[0], 150, 1e-9);
    EXPECT_NEAR(a.tint.offset[1], 75, 1e-9);
}

// A chain of completions that start tweens (some delayed, some of zero duration) and a
// replacement inside a completion, recorded as (time, event) pairs.
struct ChainRun {
    TweenEngine engine;
    Box a, b, c;
    std::vector<std::pair<double, std::string>> log;

    void note(const std::string& what) { log.emplace_back(engine.now(), what); }

    // Due times: a1 and b0 at 0.5, c1 at 0.75, b1 at 0.8, a3 at 1.75. The callbacks capture
    // `this`, so the object must stay in place once started.
    void start() {
        engine.tweenX(a, 100, 0.5, 0, [this] {
            note("a1");
            engine.tweenAlpha(a, 0, 0.25, 0.25, [this] { note("a2"); });
            // Zero duration: b0 is logged inside this call, and b1's tween starts from within two
            // nested completions.
            engine.tweenX(b, 50, 0, 0, [this] {
                note("b0");
                engine.tweenX(b, 80, 0.3, 0, [this] { note("b1"); });
            });
        });
        engine.startGroup(0.25, {TweenRequest{&c, TweenProperty::X, -480, {}, 0.5, [this] {
                                     note("c1");
                                     engine.tweenX(a, 7, 1.0, 0, [this] { note("a3"); });
                                 }}});
    }
};

TEST(TweenEngine, OneStepOrManyGiveTheSameStateAndCompletionOrder) {
    ChainRun whole;
    whole.start();
    // One step spans the whole chain, yet now() inside a completion must give the moment it was
    // due, such as 0.5 for a1, and tweens started there must run from that moment.
    whole.engine.advance(3.0);

    ChainRun frames;
    frames.start();
    for (int i = 0; i < 180; ++i) frames.engine.advance(1.0 / 60);

    ChainRun ragged;
    ragged.start();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.0, 0.2);
    double left = 3.0;
    while (left > 1e-12) {
        // Trims the last step, so that the total is 3.0 s as in the other runs.
        const double dt = std::min(left, step(random));
        ragged.engine.advance(dt);
        left -= dt;
    }

    for (const ChainRun* run : {&frames, &ragged}) {
        ASSERT_EQ(run->log.size(), whole.log.size());
        for (std::size_t i = 0; i < whole.log.size(); ++i) {
            EXPECT_EQ(run->log[i].second, whole.log[i].second);
            // Many small steps add up rounding errors, so times are compared with a tolerance.
            EXPECT_NEAR(run->log[i].first, whole.log[i].first, 1e-6);
        }
        EXPECT_NEAR(run->a.x, whole.a.x, 1e-9);
        EXPECT_NEAR(run->a.alpha, whole.a.alpha, 1e-9);
        EXPECT_NEAR(run->b.x, whole.b.x, 1e-9);
        EXPECT_NEAR(run->c.x, whole.c.x, 1e-9);
    }
    // c1 at 0.75 replaces a's pending alpha tween (due to end at 1.0), so a2 never runs.
    std::vector<std::string> order;
    for (const auto& [t, what] : whole.log) order.push_back(what);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b0", "c1", "b1", "a3"}));
}

TEST(TweenEngine, FrameAnimationsPlayToTheirLastFrameAtTheirRate) {
    TweenEngine engine;
    Strip strip;
    engine.playFrames(strip, 2);
    EXPECT_TRUE(engine.busy());
    // Steps of half a frame: each frame must still be shown just once, and the animation stops at
    // the last one instead of looping.
    for (int i = 0; i < 10; ++i) engine.advance(0.05);
    EXPECT_EQ(strip.shown, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_FALSE(engine.busy());
}

TEST(TweenEngine, WakesTheFrameClockOnlyWhenGoingFromIdleToBusy) {
    TweenEngine engine;
    int wakes = 0;
    engine.setWakeCallback([&] { ++wakes; });
    Box a, b;
    engine.tweenX(a, 1, 1.0);
    engine.tweenX(b, 1, 1.0);
    engine.advance(2);
    engine.tweenX(a, 0, 1.0);
    // The first tween wakes the clock, the second finds it running, and the third starts after
    // both have ended.
    EXPECT_EQ(wakes, 2);
}

}  // namespace
}  // namespace lumesca

namespace lumesca {
namespace {

// A small sequence as screens use it: a delayed slide of two screens, a fade chained from
// one completion, a slide cut short by another; each completion logged with its time.
std::vector<std::pair<std::string, double>> playScreens(TweenEngine& engine, Box& a, Box& b, Box& c) {
    std::vector<std::pair<std::string, double>> log;
    // The callbacks refer to the local `log`, so all of them must have run before this function
    // returns.
    const auto note = [&](const char* what) { return [&, what] { log.emplace_back(what, engine.now()); }; };
    a.x = 480;
    engine.startGroup(0.25, {TweenRequest{&a, TweenProperty::X, 0, {}, 0.5, note("a in")},
                             TweenRequest{&b, TweenProperty::X, -480, {}, 0.5, [&, n = note("b out")] {
                                              n();
                                              engine.tweenAlpha(c, 0, 1.0, 0, note("c faded"));
                                          }}});
    engine.advance(0.3);
    engine.tweenX(a, 240, 0.5, 0, note("a cut short"));
    // These 3 s reach past the last completion: "b out" comes at 0.75, "a cut short" at 0.8 and "c
    // faded" at 1.75. "a in" never comes, as its slide was replaced at 0.3.
    for (int i = 0; i < 180; ++i) engine.advance(1.0 / 60);
    return log;
}

TEST(TweenEngine, ReducedMotionKeepsEveryCompletionItsTimeAndOrder) {
    TweenEngine plain, reduced;
    reduced.setReducedMotion(true);
    Box a1, b1, c1, a2, b2, c2;
    const auto expected = playScreens(plain, a1, b1, c1);
    // Times are compared exactly, which works because both engines take identical steps.
    EXPECT_EQ(playScreens(reduced, a2, b2, c2), expected);
    EXPECT_EQ(expected.size(), 3u);
    for (const auto& [plainBox, reducedBox] : {std::pair{&a1, &a2}, {&b1, &b2}, {&c1, &c2}}) {
        EXPECT_DOUBLE_EQ(reducedBox->x, plainBox->x);
        EXPECT_DOUBLE_EQ(reducedBox->alpha, plainBox->alpha);
    }
}

// No frame shows the target between its places: it fades out where it was and in where it goes,
// at once, then stays put for the rest of the slide's time.
TEST(TweenEngine, AReducedSlideFadesThroughQuicklyAndNeverMoves) {
    TweenEngine engine;
    engine.setReducedMotion(true);
    Box box;
    box.x = 480;
    box.alpha = 0.8;
    bool done = false;
    engine.tweenX(box, 0, 0.5, 0, [&] { done = true; });
    double lowest = 1;
    // 59 steps end at about 0.492 s, just short of the slide's 0.5 s; the extra 0.02 after the
    // loop crosses it.
    for (double t = 0; t < 0.49; t += 1.0 / 120) {
        engine.advance(1.0 / 120);
        EXPECT_TRUE(box.x == 480 || box.x == 0) << box.x;
        lowest = std::min(lowest, box.alpha);
        if (engine.now() >= TweenEngine::kReducedSeconds) {
            EXPECT_EQ(box.x, 0);
            // The fade returns to the box's own opacity, not to 1.
            EXPECT_DOUBLE_EQ(box.alpha, 0.8);
        }
    }
    // The box must have all but vanished, so that the jump from 480 to 0 is not seen.
    EXPECT_LT(lowest, 0.1);
    EXPECT_FALSE(done);
    engine.advance(0.02);
    EXPECT_TRUE(done);
}

TEST(TweenEngine, AReducedSlideCutShortOrInOneStepLeavesTheOpacityAsItWas) {
    for (const bool cut : {false, true}) {
        TweenEngine engine;
        engine.setReducedMotion(true);
        Box box;
        box.alpha = 0.6;
        engine.tweenX(box, 480, 0.5);
        // The uncut case passes the fade out, the jump and the fade in within one step.
        engine.advance(cut ? 0.05 : 5.0);  // cut: half-faded out when stopped
        if (cut) engine.stop(box);
        EXPECT_DOUBLE_EQ(box.alpha, 0.6) << cut;
    }
}

TEST(TweenEngine, AReducedFadeEndsQuicklyAndCompletesOnTime) {
    TweenEngine engine;
    engine.setReducedMotion(true);
    Box box;
    double doneAt = -1;
    engine.tweenAlpha(box, 0, 1.0, 0, [&] { doneAt = engine.now(); });
    for (int i = 0; i < 12; ++i) engine.advance(1.0 / 60);
    EXPECT_DOUBLE_EQ(box.alpha, 0);
    // After 0.2 s the fade is already over for the eye, but the completion still waits for the
    // full second.
    EXPECT_LT(doneAt, 0);
    for (int i = 0; i < 60; ++i) engine.advance(1.0 / 60);
    EXPECT_NEAR(doneAt, 1.0, 1e-9);
}

}  // namespace
}  // namespace lumesca
