/*
 * Steps the tween engine by measured time rather than by a fixed interval. The engine's wake
 * callback starts the timer, and a tick stops it once the engine is no longer busy. Newly started
 * motions are readied on both sides of the step.
 */
#include "platform/qt/shell/frame_clock.h"

namespace lumesca {

namespace {
constexpr int kFrameIntervalMs = 16;
}

FrameClock::FrameClock(TweenEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::tick);
    engine_.setWakeCallback([this] { wake(); });
    if (engine_.busy()) wake();
}

void FrameClock::wake() {
    if (timer_.isActive()) return;
    elapsed_.start();
    lastNs_ = 0;
    timer_.start();
}

void FrameClock::tick() {
    readyIfStarting();
    const bool wasAtRest = engine_.atRest();
    const qint64 now = elapsed_.nsecsElapsed();
    engine_.advance(static_cast<double>(now - lastNs_) / 1e9);
    lastNs_ = now;
    readyIfStarting();
    ++ticks_;
    if (!engine_.busy()) timer_.stop();
    if (!wasAtRest && engine_.atRest() && rest_) rest_();
}

void FrameClock::readyIfStarting() {
    const std::uint64_t started = engine_.motionsStarted();
    if (started == readiedFor_) return;
    readiedFor_ = started;
    if (!prepare_ || !engine_.busy()) return;
    const qint64 before = elapsed_.nsecsElapsed();
    prepare_();
    // Keeps the preparation out of the step: with lastNs_ at 100 ms and 40 ms spent here, it
    // becomes 140 ms, so a reading at 156 ms advances 16 ms.
    lastNs_ += elapsed_.nsecsElapsed() - before;
}

}  // namespace lumesca
