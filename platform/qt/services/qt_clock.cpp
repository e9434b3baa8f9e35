/*
 * Counts time from construction and keeps one call, which a later callAfter() replaces.
 */
#include "platform/qt/services/qt_clock.h"

#include <cmath>
#include <utility>

namespace lumesca {

QtClock::QtClock() {
    elapsed_.start();
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The slot is emptied before the call runs, so the call can schedule its successor.
        if (pending_) std::exchange(pending_, {})();
    });
}

void QtClock::callAfter(double seconds, std::function<void()> call) {
    pending_ = std::move(call);
    timer_.start(static_cast<int>(std::lround(seconds * 1000)));
}

void QtClock::cancel() {
    timer_.stop();
    pending_ = {};
}

}  // namespace lumesca
