// Tween engine cost per active tween per frame, against an empty loop over as many items.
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

// Touches every target once per frame, as the cheapest possible per-frame pass.
double emptyLoopPerItem(std::vector<Dot>& dots, int frames) {
    const auto samples = lumesca::bench::sample(frames, [&] {
        for (Dot& d : dots) {
            d.x += 1;
            asm volatile("" ::: "memory");
        }
    });
    return lumesca::bench::median(samples) / static_cast<double>(dots.size());
}

double tweenPerItem(std::vector<Dot>& dots, int frames) {
    lumesca::TweenEngine engine;
    for (std::size_t i = 0; i < dots.size(); ++i) {
        engine.tweenX(dots[i], 480, 1000.0, 0, [] {});
    }
    const auto samples = lumesca::bench::sample(frames, [&] { engine.advance(1.0 / 60); });
    return lumesca::bench::median(samples) / static_cast<double>(dots.size());
}

}  // namespace

int main() {
    for (const int count : {10, 1000, 10000, 100000}) {
        std::vector<Dot> dots(static_cast<std::size_t>(count));
        const int frames = count >= 100000 ? 60 : 600;
        const double tween = tweenPerItem(dots, frames);
        const double floor = emptyLoopPerItem(dots, frames);
        const std::string n = std::to_string(count);
        lumesca::bench::report("tween_ns_per_tween_" + n, tween * 1e9);
        lumesca::bench::report("tween_vs_empty_loop_" + n, tween / floor);
    }
    return 0;
}
