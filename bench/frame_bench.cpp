// Frame time while two full-screen elements slide, against copying one frame of pixels
// of the same size (the memory floor) and against a 60 Hz frame budget. Each slide is
// readied before its motion starts, as the window's frame clock does.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "bench/frame_floor.h"
#include "bench/timing.h"
#include "looks/slots.h"
#include "platform/qt/render/scene_access.h"
#include "platform/scene.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kBudget60Hz = 1.0 / 60;
constexpr int kFrames = 480;

// The look menu slides out while the palette screen slides in, back and forth.
void setUpSlide(lumesca::Scene& scene) {
    lumesca::Element& app = scene.require("app");
    app.setAlpha(1);
    for (const auto& screen : app.children()) screen->setVisible(false);
    for (const char* name : {"lookMenu", "makeupPalete", "navBar"}) {
        lumesca::Element& e = scene.require(std::string("app/") + name);
        e.setVisible(true);
        e.setAlpha(1);
    }
}

// With `tinting`, the palette's swatches change colour all through the slide, as when it opens.
void slide(lumesca::Scene& scene, bool outward, bool tinting) {
    lumesca::TweenEngine& tweens = scene.tweens();
    tweens.tweenX(scene.require("app/lookMenu"), outward ? -480 : 0, 0.5);
    tweens.tweenX(scene.require("app/makeupPalete"), outward ? 0 : 480, 0.5);
    if (!tinting) return;
    for (const lumesca::looks::Slot& slot : lumesca::looks::slots()) {
        lumesca::Element& swatch = scene.require(std::string("app/makeupPalete/") + slot.swatchElement);
        tweens.tweenTint(swatch, lumesca::ColorTransform::tint(outward ? 0xc04060 : 0x60a0c0), 0.5);
    }
}

struct SlideTimes {
    std::vector<double> untinted, tinting;
    double floor = 0;  // seconds to copy a frame, sampled between the frames
};

// Slides back and forth, without and with tints in turn, so that both kinds of frame
// see the same load on the machine.
SlideTimes frameTimes(lumesca::Scene& scene, double scale) {
    QImage frame(static_cast<int>(480 * scale), static_cast<int>(800 * scale), QImage::Format_ARGB32_Premultiplied);
    scene.require("app/lookMenu").setX(0);
    scene.require("app/makeupPalete").setX(480);
    bool outward = true;
    int slides = 0;
    SlideTimes times;
    lumesca::bench::InterleavedFloor floor(scale);
    QElapsedTimer t;
    for (int i = 0; i < kFrames; ++i) {
        if (!scene.tweens().busy()) {
            slide(scene, outward, slides % 4 >= 2);  // each kind both ways
            outward = !outward;
            ++slides;
            lumesca::prepareTransition(scene, QTransform::fromScale(scale, scale));
        }
        const bool tinting = (slides - 1) % 4 >= 2;
        t.start();
        scene.tweens().advance(kFrame);
        QPainter painter(&frame);
        lumesca::drawScene(scene, painter, QRectF(frame.rect()));
        painter.end();
        (tinting ? times.tinting : times.untinted).push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        floor.sample();
    }
    times.floor = floor.median();
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    auto scene = lumesca::Scene::load(":/scene/scene.json");
    setUpSlide(*scene);
    for (const double scale : {1.0, 3.0}) {
        frameTimes(*scene, scale);  // warm the caches of the tinted and drawn artwork
        const auto [untinted, tinting, floor] = frameTimes(*scene, scale);
        const std::string s = "scale" + std::to_string(static_cast<int>(scale));
        const double p50 = lumesca::bench::percentile(untinted, 0.5);
        const double p99 = lumesca::bench::percentile(untinted, 0.99);
        lumesca::bench::report("slide_frame_p50_" + s + "_vs_floor", p50 / floor);
        lumesca::bench::report("slide_frame_p99_" + s + "_vs_floor", p99 / floor);
        lumesca::bench::report("slide_frame_p99_" + s + "_vs_60hz_budget", p99 / kBudget60Hz);
        lumesca::bench::report("slide_tinting_frame_p50_" + s + "_vs_untinted",
                               lumesca::bench::percentile(tinting, 0.5) / p50);
        lumesca::bench::report("slide_tinting_frame_p99_" + s + "_vs_untinted",
                               lumesca::bench::percentile(tinting, 0.99) / p99);
    }
    return 0;
}
