// Tween engine cost per active tween per frame, against an empty loop over as many items.
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/timing.h"
#include "platform/tween_engine.h"

namespace {

struct Dot : lumesca::TweenTarget {
    double x = 0, alpha = 1;
    lumesca::ColorTransform tint;
    double tweenX() const override { return x; }
    void setTweenX(double v) override { x = v; }
    double tweenAlpha() const override { return alpha; }
    void setTweenAlpha(double v) override { alpha = v; }
    lumesca::ColorTransform tweenTint() const override { return tint; }
    void setTweenTint(const lumesca::ColorTransform& c) override { tint = c; }
};

// Each sample times enough frames for about this many updates, so that reading the clock
// does not weigh on small counts.
constexpr std::size_t kUpdatesPerSample = 100000;

// Seconds per item per frame: the median sample of `frame` run over `dots`.
template <typename Frame>
double perItem(const std::vector<Dot>& dots, int samples, Frame frame) {
    const std::size_t framesPerSample = std::max<std::size_t>(1, kUpdatesPerSample / dots.size());
    const auto times = lumesca::bench::sample(samples, [&] {
        for (std::size_t i = 0; i < framesPerSample; ++i) frame();
    });
    return lumesca::bench::median(times) / static_cast<double>(framesPerSample * dots.size());
}

// Touches every target once per frame, as the cheapest possible per-frame pass.
double emptyLoopPerItem(std::vector<Dot>& dots, int samples) {
    return perItem(dots, samples, [&] {
        for (Dot& d : dots) {
            d.x += 1;
            asm volatile("" ::: "memory");
        }
    });
}

double tweenPerItem(std::vector<Dot>& dots, int samples) {
    lumesca::TweenEngine engine;
    for (Dot& d : dots) engine.tweenX(d, 480, 1e6, 0, [] {});
    return perItem(dots, samples, [&] { engine.advance(1.0 / 60); });
}

}  // namespace

int main() {
    for (const int count : {10, 1000, 10000, 100000}) {
        std::vector<Dot> dots(static_cast<std::size_t>(count));
        const int samples = 60;
        const double tween = tweenPerItem(dots, samples);
        const double floor = emptyLoopPerItem(dots, samples);
        const std::string n = std::to_string(count);
        lumesca::bench::report("tween_ns_per_tween_" + n, tween * 1e9);
        lumesca::bench::report("tween_vs_empty_loop_" + n, tween / floor);
    }
    return 0;
}
