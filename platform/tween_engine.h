#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/color_transform.h"

namespace lumesca {

enum class TweenProperty { X, Alpha, Tint };

// What a tween animates. Scene elements implement this; benchmarks use plain structs.
class TweenTarget {
public:
    virtual ~TweenTarget() = default;
    virtual double tweenX() const = 0;
    virtual void setTweenX(double) = 0;
    virtual double tweenAlpha() const = 0;
    virtual void setTweenAlpha(double) = 0;
    virtual ColorTransform tweenTint() const = 0;
    virtual void setTweenTint(const ColorTransform&) = 0;
};

// One frame-animated thing: the engine advances it at its rate until its last frame.
class FrameTarget {
public:
    virtual ~FrameTarget() = default;
    virtual int frameCount() const = 0;
    virtual double frameRate() const = 0;  // frames per second
    virtual void showFrame(int frame) = 0;  // 1-based
};

struct TweenRequest {
    TweenTarget* target = nullptr;
    TweenProperty property = TweenProperty::X;
    double to = 0;                 // X and Alpha
    ColorTransform toTint;         // Tint
    double duration = 0;           // seconds
    std::function<void()> done;    // completion call, may be empty
};

// Property tweens on a clock that only moves when advanced.
//
// Replacement rule: starting a tween of a target drops every earlier tween of that
// target, running or still waiting in its delay, whatever property it animates,
// together with its completion call. A tween in a delayed group counts as started
// when the group is set up. All tweens ease out quadratically; the start value is
// read when the delay ends. Advancing by T in one step or in many smaller steps
// gives the same values and the same completion order.
class TweenEngine {
public:
    TweenEngine();
    ~TweenEngine();
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    double now() const { return now_; }
    // Reduced motion, for people whom movement on screen troubles: from the next tween on,
    // a slide is a quick fade through (out, moved, back in) and a fade is quick, each within
    // kReducedSeconds; completions stay where they were, so events keep their times and order.
    void setReducedMotion(bool reduced) { reduced_ = reduced; }
    bool reducedMotion() const { return reduced_; }
    static constexpr double kReducedSeconds = 0.15;
    // Moves the clock forward by dt seconds, firing completions in time order.
    void advance(double dt);
    // True while any tween or frame animation still has work to do.
    bool busy() const;
    // Nothing changes on screen: no frame animation plays and every running tween is a wait
    // (a tween to where its target already is); tweens still in their delay do not count.
    // Time in which a screen only waits for a timer is idle time too.
    bool atRest() const;
    // Called whenever the engine goes from idle to busy (the frame clock starts ticking).
    void setWakeCallback(std::function<void()> wake) { wake_ = std::move(wake); }
    // Counts the tweens and frame animations started: a change between two frames tells a
    // frame clock that a motion begins (after a tap, or from a completion mid-way).
    std::uint64_t motionsStarted() const { return motionsStarted_; }

    void start(const TweenRequest& request, double delay = 0);
    void startGroup(double delay, const std::vector<TweenRequest>& requests);
    void tweenX(TweenTarget& t, double to, double duration, double delay = 0, std::function<void()> done = {});
    void tweenAlpha(TweenTarget& t, double to, double duration, double delay = 0, std::function<void()> done = {});
    void tweenTint(TweenTarget& t, const ColorTransform& to, double duration, double delay = 0,
                   std::function<void()> done = {});
    // Drops every tween of the target without calling their completions.
    void stop(TweenTarget& t);
    // Frame animations: play from `frame` to the target's last frame, then stop there.
    void playFrames(FrameTarget& f, int frame);
    void stopFrames(FrameTarget& f);
    // Forget everything about a target that is being destroyed.
    void forget(TweenTarget& t);
    void forget(FrameTarget& f);

    std::size_t activeTweens() const;
    // Whether the target slides, or fades in from nothing or out to nothing, now or after
    // a delay: a screen coming or going, or about to. A wait (a tween to where it is) and
    // a dimming between two visible opacities are no such change.
    bool moves(const TweenTarget& t) const;
    // What is animated now, running or waiting in its delay, and where X and alpha tweens
    // end: a frame can be readied ahead.
    struct Tweened {
        const TweenTarget* target;
        TweenProperty property;
        double to;
    };
    std::vector<Tweened> tweenedTargets() const;
    std::vector<const FrameTarget*> frameTargets() const;

private:
    // Everything about one target's tween that the per-frame pass does not read.
    struct Tween {
        TweenProperty property;
        double to;
        ColorTransform toTint;
        ColorTransform fromTint;
        double startTime;
        double duration;
        std::uint64_t sequence;
        std::function<void()> done;
        std::size_t motion = kWaiting;  // its entry in motions_ once started
    };
    // What the per-frame pass reads of a started tween, packed densely so that the pass
    // walks one compact array instead of hopping through the completions and tints.
    struct Motion {
        TweenTarget* target;
        TweenProperty property;
        double from;
        double to;
        double startTime;
        double duration;  // of what shows; the completion may come later (reduced motion)
        Tween* tween;     // its tint endpoints, read only by tint tweens
        // Reduced motion's slide: the opacity it fades out from and back in to, once moved.
        bool fadesThrough = false;
        double alpha = 1;
        bool faded = false;  // the opacity is back: it is the target's own again
    };
    static constexpr std::size_t kWaiting = ~std::size_t{0};
    enum class EventKind { Start, End };
    struct Event {
        double time;
        std::uint64_t sequence;
        TweenTarget* target;
        EventKind kind;
        bool operator>(const Event& o) const {
            return time != o.time ? time > o.time : sequence > o.sequence;
        }
    };
    struct FramePlay {
        FrameTarget* target;
        int firstFrame;
        int shownFrame;
        double startTime;
    };

    Tween* liveTween(const Event& e);
    void beginTween(TweenTarget* target, Tween& tw);
    void finishTween(TweenTarget* target);
    void applyRunning(double t);
    static void applyFadeThrough(Motion& m, double p);
    void applyFrames(double t);
    void removeTween(TweenTarget* target, bool restore = true);
    void wakeIfIdle(bool wasBusy);

    double now_ = 0;
    std::uint64_t sequence_ = 0;
    std::uint64_t motionsStarted_ = 0;
    // The replacement rule leaves at most one tween per target. Node-based, so a tween
    // stays where it is while completions start others.
    std::unordered_map<TweenTarget*, Tween> tweens_;
    std::vector<Motion> motions_;
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> events_;
    std::vector<FramePlay> frames_;
    std::function<void()> wake_;
    bool reduced_ = false;
};

}  // namespace lumesca
