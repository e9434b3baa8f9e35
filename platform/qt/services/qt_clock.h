#pragma once
#include <QElapsedTimer>
#include <QTimer>

#include "platform/clock.h"

namespace lumesca {

// Real time, and one pending call on a single-shot timer: nothing wakes the app until then.
class QtClock final : public Clock {
public:
    QtClock();
    double now() const override { return elapsed_.elapsed() / 1000.0; }
    void callAfter(double seconds, std::function<void()> call) override;
    void cancel() override;

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::function<void()> pending_;
};

}  // namespace lumesca
