#pragma once
#include <functional>

namespace lumesca {

// Wall time for what waits on the user rather than on the animation: it is not the tween
// engine's clock, which stops while nothing moves.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;  // seconds, from an arbitrary start
    // Runs `call` on the app thread once `seconds` have passed; a later call replaces it.
    virtual void callAfter(double seconds, std::function<void()> call) = 0;
    // Drops the pending call, if any.
    virtual void cancel() = 0;
};

}  // namespace lumesca
