/*
 * Moves targets' position, opacity and tint along eased tweens and steps frame animations, on a
 * clock pushed on by advance(). A started tween sits in tweens_, one per target, and joins
 * motions_ when its delay ends; queued Start and End events carry it through beginTween() and
 * finishTween(), which runs its completion. advance() handles the due events first, then writes
 * in-between values and frames. Removing a tween leaves its events queued, to be recognised as
 * stale by their sequence number.
 */
#include "platform/tween_engine.h"

#include <algorithm>
#include <cmath>

namespace lumesca {

namespace {

// Events this close to the end of a step belong to it, so that many small steps whose
// sum carries rounding error reach the same events as one step of the same length.
constexpr double kTimeEpsilon = 1e-9;

// Fast at first, slowing to a stop: at half the time, 0.5 * 1.5 = 0.75 of the way is done.
double easeOutQuad(double p) { return p * (2.0 - p); }

double progress(double now, double startTime, double duration) {
    if (duration <= 0) return 1.0;
    return std::clamp((now - startTime) / duration, 0.0, 1.0);
}

}  // namespace

TweenEngine::TweenEngine() = default;
TweenEngine::~TweenEngine() = default;

bool TweenEngine::busy() const { return !tweens_.empty() || !frames_.empty(); }

// Unlike busy(), ignores tweens still waiting for their delay and running ones that change
// nothing. A fade-through counts even between equal places, since it changes the opacity.
bool TweenEngine::atRest() const {
    return frames_.empty() && std::all_of(motions_.begin(), motions_.end(), [](const Motion& m) {
               return m.property == TweenProperty::Tint ? m.tween->fromTint == m.tween->toTint
                                                        : m.from == m.to && !m.fadesThrough;
           });
}

std::size_t TweenEngine::activeTweens() const { return tweens_.size(); }

bool TweenEngine::moves(const TweenTarget& t) const {
    const auto it = tweens_.find(const_cast<TweenTarget*>(&t));
    if (it == tweens_.end()) return false;
    const Tween& tw = it->second;
    if (tw.property == TweenProperty::Tint) return false;
    const double now = tw.property == TweenProperty::X ? t.tweenX() : t.tweenAlpha();
    // A waiting tween has no start value yet, so the target's present one stands in.
    const double from = tw.motion == kWaiting ? now : motions_[tw.motion].from;
    if (from == tw.to) return false;
    // Alpha counts only when it comes from or goes to 0: 0 to 1 does, 0.5 to 1 does not.
    return tw.property == TweenProperty::X || from == 0 || tw.to == 0;
}

std::vector<TweenEngine::Tweened> TweenEngine::tweenedTargets() const {
    std::vector<Tweened> out;
    out.reserve(tweens_.size());
    for (const auto& [target, tween] : tweens_) out.push_back({target, tween.property, tween.to});
    return out;
}

std::vector<const FrameTarget*> TweenEngine::frameTargets() const {
    std::vector<const FrameTarget*> out;
    out.reserve(frames_.size());
    for (const FramePlay& play : frames_) out.push_back(play.target);
    return out;
}

// wasBusy must be read before the change, so that wake_ runs only when work appears where there
// was none.
void TweenEngine::wakeIfIdle(bool wasBusy) {
    if (!wasBusy && busy() && wake_) wake_();
}

void TweenEngine::start(const TweenRequest& request, double delay) {
    TweenTarget* target = request.target;
    if (target == nullptr) return;
    const bool wasBusy = busy();
    // One tween per target, whatever its property: a new alpha tween also ends a running slide
    // where it is, and the old completion is never called.
    removeTween(target);
    ++motionsStarted_;
    Tween& tw = tweens_[target];
    tw = Tween{request.property, request.to, request.toTint, {}, now_ + std::max(0.0, delay),
               std::max(0.0, request.duration), ++sequence_, request.done};
    if (delay > 0) {
        events_.push(Event{tw.startTime, tw.sequence, target, EventKind::Start});
    } else {
        beginTween(target, tw);  // may finish it at once when its duration is zero
    }
    wakeIfIdle(wasBusy);
}

void TweenEngine::startGroup(double delay, const std::vector<TweenRequest>& requests) {
    for (const TweenRequest& request : requests) start(request, delay);
}

void TweenEngine::tweenX(TweenTarget& t, double to, double duration, double delay, std::function<void()> done) {
    start(TweenRequest{&t, TweenProperty::X, to, {}, duration, std::move(done)}, delay);
}

void TweenEngine::tweenAlpha(TweenTarget& t, double to, double duration, double delay,
                             std::function<void()> done) {
    start(TweenRequest{&t, TweenProperty::Alpha, to, {}, duration, std::move(done)}, delay);
}

void TweenEngine::tweenTint(TweenTarget& t, const ColorTransform& to, double duration, double delay,
                            std::function<void()> done) {
    start(TweenRequest{&t, TweenProperty::Tint, 0, to, duration, std::move(done)}, delay);
}

void TweenEngine::stop(TweenTarget& t) { removeTween(&t); }

// The target is going: nothing of it may be touched.
void TweenEngine::forget(TweenTarget& t) { removeTween(&t, false); }

// A slide of reduced motion stopped mid-way gives the target its opacity back.
void TweenEngine::removeTween(TweenTarget* target, bool restore) {
    const auto it = tweens_.find(target);
    if (it == tweens_.end()) return;
    const std::size_t i = it->second.motion;
    if (i != kWaiting && restore && motions_[i].fadesThrough && !motions_[i].faded) {
        target->setTweenAlpha(motions_[i].alpha);
    }
    if (i != kWaiting) {
        // The last motion fills the gap, and its tween has to learn the new index: removing 0 of
        // three moves motion 2 into slot 0.
        if (i + 1 != motions_.size()) {
            motions_[i] = motions_.back();
            motions_[i].tween->motion = i;
        }
        motions_.pop_back();
    }
    tweens_.erase(it);
    // Its queued events go stale: they no longer match a live tween's sequence number.
}

TweenEngine::Tween* TweenEngine::liveTween(const Event& e) {
    const auto it = tweens_.find(e.target);
    if (it == tweens_.end()) return nullptr;
    return it->second.sequence == e.sequence ? &it->second : nullptr;
}

// The start value is read when the delay ends, so a tween follows whatever happened
// to its target while it waited.
void TweenEngine::beginTween(TweenTarget* target, Tween& tw) {
    double from = 0;
    if (tw.property == TweenProperty::Tint) {
        tw.fromTint = target->tweenTint();
    } else {
        from = tw.property == TweenProperty::X ? target->tweenX() : target->tweenAlpha();
    }
    if (tw.duration <= 0) {
        finishTween(target);
        return;
    }
    tw.motion = motions_.size();
    // The motion points back at the map entry, so entries have to stay in place while others come
    // and go.
    Motion m{target, tw.property, from, tw.to, tw.startTime, tw.duration, &tw};
    if (reduced_ && tw.property != TweenProperty::Tint) {
        // Reduced motion caps the length of slides and fades; a slide also fades out and in,
        // around the opacity held in m.alpha.
        m.duration = std::min(tw.duration, kReducedSeconds);
        m.fadesThrough = tw.property == TweenProperty::X;
        m.alpha = target->tweenAlpha();
    }
    motions_.push_back(m);
    // Uses the full tw.duration even when the motion was shortened, so completions come at the
    // same time with or without reduced motion.
    events_.push(Event{tw.startTime + tw.duration, tw.sequence, target, EventKind::End});
}

void TweenEngine::finishTween(TweenTarget* target) {
    Tween& tw = tweens_.at(target);
    // Progress 1 puts the opacity back and marks the motion faded, so removeTween() won't restore
    // it again.
    if (tw.motion != kWaiting && motions_[tw.motion].fadesThrough) applyFadeThrough(motions_[tw.motion], 1);
    switch (tw.property) {
    case TweenProperty::X: target->setTweenX(tw.to); break;
    case TweenProperty::Alpha: target->setTweenAlpha(tw.to); break;
    case TweenProperty::Tint: target->setTweenTint(tw.toTint); break;
    }
    // Moved out first, as removeTween() destroys tw. By the time it runs the target is free, so
    // the completion may start a new tween on it.
    std::function<void()> done = std::move(tw.done);
    removeTween(target);
    if (done) {
        // A completion may read other elements: bring them to this moment first.
        applyRunning(now_);
        done();
    }
}

// Out in the first half, moved at the middle, back in over the second: no frame shows the
// target between its places.
void TweenEngine::applyFadeThrough(Motion& m, double p) {
    // Once faded, the opacity is left to others until the End event. With alpha 0.8, p = 0.25
    // shows the old place at 0.4 and p = 0.75 the new place at 0.4.
    if (m.faded) return;
    m.target->setTweenX(p < 0.5 ? m.from : m.to);
    m.target->setTweenAlpha(m.alpha * std::abs(1 - 2 * p));
    m.faded = p >= 1;
}

void TweenEngine::applyRunning(double t) {
    for (Motion& m : motions_) {
        if (m.fadesThrough) {
            applyFadeThrough(m, progress(t, m.startTime, m.duration));
            continue;
        }
        const double k = easeOutQuad(progress(t, m.startTime, m.duration));
        switch (m.property) {
        case TweenProperty::X: m.target->setTweenX(m.from + (m.to - m.from) * k); break;
        case TweenProperty::Alpha: m.target->setTweenAlpha(m.from + (m.to - m.from) * k); break;
        case TweenProperty::Tint: m.target->setTweenTint(m.tween->fromTint.lerp(m.tween->toTint, k)); break;
        }
    }
}

void TweenEngine::advance(double dt) {
    const double end = now_ + std::max(0.0, dt);
    while (!events_.empty() && events_.top().time <= end + kTimeEpsilon) {
        const Event e = events_.top();
        events_.pop();
        Tween* tw = liveTween(e);
        if (tw == nullptr) continue;
        // Time stops at each event, so a tween started by a completion counts from there: in a
        // step of 1, a tween of 0.4 whose completion starts one of 0.3 sees both finish, at 0.4
        // and 0.7.
        now_ = std::max(now_, e.time);
        if (e.kind == EventKind::Start) {
            beginTween(e.target, *tw);
        } else {
            finishTween(e.target);
        }
    }
    now_ = std::max(now_, end);
    applyRunning(now_);
    applyFrames(now_);
}

void TweenEngine::playFrames(FrameTarget& f, int frame) {
    const bool wasBusy = busy();
    stopFrames(f);
    // Frames count from 1; a start beyond the last frame shows the last and queues nothing.
    const int first = std::clamp(frame, 1, std::max(1, f.frameCount()));
    f.showFrame(first);
    if (first < f.frameCount() && f.frameRate() > 0) {
        frames_.push_back(FramePlay{&f, first, first, now_});
        ++motionsStarted_;
    }
    wakeIfIdle(wasBusy);
}

void TweenEngine::stopFrames(FrameTarget& f) {
    std::erase_if(frames_, [&](const FramePlay& p) { return p.target == &f; });
}

void TweenEngine::forget(FrameTarget& f) { stopFrames(f); }

void TweenEngine::applyFrames(double t) {
    for (FramePlay& p : frames_) {
        const int last = p.target->frameCount();
        // Rounding could leave a whole count just short and show the frame before: 0.25 s at 12
        // per second has to give 3.
        const double elapsed = (t - p.startTime) * p.target->frameRate() + kTimeEpsilon;
        const int frame = std::min(last, p.firstFrame + static_cast<int>(std::floor(elapsed)));
        if (frame != p.shownFrame) {
            p.shownFrame = frame;
            p.target->showFrame(frame);
        }
    }
    std::erase_if(frames_, [](const FramePlay& p) { return p.shownFrame >= p.target->frameCount(); });
}

}  // namespace lumesca
