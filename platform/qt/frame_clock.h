#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "platform/tween_engine.h"

namespace lumesca {

// Drives the tween engine from real time, one tick per display frame, and only while
// something animates: an idle app draws no frames and wakes no timer.
class FrameClock : public QObject {
public:
    explicit FrameClock(TweenEngine& engine, QObject* parent = nullptr);
    int ticks() const { return ticks_; }

private:
    void wake();
    void tick();

    TweenEngine& engine_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    qint64 lastNs_ = 0;
    int ticks_ = 0;
};

}  // namespace lumesca
