#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "platform/tween_engine.h"

namespace lumesca {

// Drives the tween engine from real time, one tick per display frame, and only while
// something animates: an idle app draws no frames and wakes no timer.
class FrameClock : public QObject {
public:
    explicit FrameClock(TweenEngine& engine, QObject* parent = nullptr);
    int ticks() const { return ticks_; }
    // Readies a transition's frames before the frame its motion starts in: on the first
    // tick after a tap, before the engine steps, and after a step whose completions start
    // the next motion. What it brings in renders before it moves, and the time that takes
    // delays the motion instead of making it jump ahead.
    void setPrepare(std::function<void()> prepare) { prepare_ = std::move(prepare); }
    // Called when the engine comes to rest (TweenEngine::atRest): idle time begins.
    void setRest(std::function<void()> rest) { rest_ = std::move(rest); }

private:
    void wake();
    void tick();
    void readyIfStarting();

    TweenEngine& engine_;
    std::function<void()> prepare_;
    std::function<void()> rest_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    qint64 lastNs_ = 0;
    int ticks_ = 0;
    std::uint64_t readiedFor_ = 0;  // the engine's count of started motions, when last readied
};

}  // namespace lumesca
