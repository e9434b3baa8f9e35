// The renderer's frames against the reference walk of the element tree: over the tour,
// and over small scenes where kept pictures and layers could show what is no longer so.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tour.h"
#include "platform/qt/render/scene_access.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/shell/headless.h"
#include "platform/scripted_services.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"
#include "tests/support/reference_frame.h"

namespace lumesca {
namespace {

// A channel may be this far off where a leaf is tinted: the renderer tints premultiplied
// pixels in 1/256 steps, the reference unpremultiplies, rounds and premultiplies again.
// Everything else matches to the bit; a fault shows as far more.
constexpr int kTolerance = 2;

::testing::AssertionResult matchesReference(const Scene& scene, double scale) {
    const test::FrameDifference d = test::compareFrames(test::rendererFrame(scene, scale), test::referenceFrame(scene, scale), kTolerance);
    if (d.pixelsOver == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << d.pixelsOver << " pixels differ by more than " << kTolerance
                                         << " (up to " << d.largest << "), the first at " << d.firstOver.x() << ","
                                         << d.firstOver.y();
}

struct TourCase {
    double scale;
    int every;  // frames between two checked
};

class RenderReferenceTourTest : public ::testing::TestWithParam<TourCase> {
protected:
    static void SetUpTestSuite() { test::ensureQtApp(); }
};

// The whole tour, a frame checked every few, and a transition's start readied as the
// window's frame clock readies it.
TEST_P(RenderReferenceTourTest, FramesMatchTheReference) {
    const auto [scale, every] = GetParam();
    auto scene = Scene::load(":/scene/scene.json");
    QTemporaryDir data, shots;
    Settings settings;
    settings.dataDir = data.path().toStdString();
    QtStoreProvider stores(settings.dataDir);
    test::RecordingHttp http;
    RecordingAnalytics analytics;
    int frame = 0, checked = 0, failed = 0;
    auto check = [&] {
        if (frame++ % every != 0 || failed >= 3) return;
        ++checked;
        const auto match = matchesReference(*scene, scale);
        if (!match) ++failed;
        EXPECT_TRUE(match) << "frame " << frame - 1;
    };
    auto ready = [&] { prepareTransition(*scene, QTransform::fromScale(scale, scale)); };
    HeadlessRun run{*scene, settings, stores, http, analytics, "x86_64", scale, {}, check, ready};
    EXPECT_EQ(runHeadlessScript(run, tourScript(shots.path().toStdString()), "tour"), "");
    EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderReferenceTourTest, ::testing::Values(TourCase{1, 3}, TourCase{3, 17}),
                         [](const auto& info) { return "scale" + std::to_string(static_cast<int>(info.param.scale)); });

// A motion on the fixture scene, and a change made in its middle.
struct MotionCase {
    const char* name;
    std::function<void(Scene&)> start;
    std::function<void(Scene&)> midway;  // at kMidway, may be empty
};

constexpr int kSteps = 24, kMidway = 8;

class RenderReferenceMotionTest : public ::testing::TestWithParam<double> {
protected:
    static void SetUpTestSuite() { test::ensureQtApp(); }
};

// Each motion played frame by frame as the window plays it: readied when it starts, then a
// frame after every step of the clock, each held to the reference.
TEST_P(RenderReferenceMotionTest, FramesMatchTheReference) {
    const double scale = GetParam();
    const std::vector<MotionCase> cases{
        {"a moving part under still parts",
         [](Scene& s) { s.tweens().tweenX(s.require("stack/moving"), 140, 0.5); }, {}},
        {"still parts over a part fading below them",
         [](Scene& s) { s.tweens().tweenAlpha(s.require("stack/moving"), 0.2, 0.5); }, {}},
        {"fades over fades",
         [](Scene& s) {
             s.tweens().tweenAlpha(s.require("fades/under"), 0.3, 0.5);
             s.tweens().tweenAlpha(s.require("fades/above"), 1, 0.5);
         },
         {}},
        {"a tint changing inside a sliding screen",
         [](Scene& s) { s.tweens().tweenX(s.require("screens/left"), -100, 0.5); },
         [](Scene& s) { s.require("screens/left/swatch").setColorTransform(ColorTransform::tint(0x0000ff)); }},
        {"a text changing inside a sliding screen",
         [](Scene& s) { s.tweens().tweenX(s.require("screens/left"), 60.5, 0.5); },
         [](Scene& s) { s.require("screens/left/label").setText("Bb"); }},
        {"a screen hidden mid-slide",
         [](Scene& s) {
             s.tweens().tweenX(s.require("screens/left"), -150, 0.5);
             s.tweens().tweenX(s.require("screens/right"), 0, 0.5);
         },
         [](Scene& s) { s.require("screens/right").setVisible(false); }},
        {"a screen sliding out to the left, a part of it half a unit off the pixel grid",
         [](Scene& s) {
             s.require("screens/left/swatch").setX(30.5);
             s.tweens().tweenX(s.require("screens/left"), -150, 0.5);
         },
         {}},
        {"a faded screen sliding out to the left, drawn part by part, a part half a unit off the grid",
         [](Scene& s) {
             s.require("screens/left/swatch").setX(30.5);
             s.require("screens/left").setAlpha(0.5);
             s.tweens().tweenX(s.require("screens/left"), -150, 0.5);
         },
         {}},
        {"a screen sliding under a still one",
         [](Scene& s) { s.tweens().tweenX(s.require("screens/left"), 150, 0.5); },
         [](Scene& s) { s.require("screens/right/back").setColorTransform(ColorTransform::tint(0xff00ff)); }},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = Scene::load(test::fixture("layers.json"));
        c.start(*scene);
        std::uint64_t readied = 0;
        for (int step = 0; step < kSteps; ++step) {
            if (step == kMidway && c.midway) c.midway(*scene);
            if (scene->tweens().motionsStarted() != readied) {
                readied = scene->tweens().motionsStarted();
                prepareTransition(*scene, QTransform::fromScale(scale, scale));
            }
            const auto match = matchesReference(*scene, scale);
            EXPECT_TRUE(match) << "step " << step;
            if (!match) break;
            scene->tweens().advance(1.0 / 60);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderReferenceMotionTest, ::testing::Values(1.0, 3.0),
                         [](const auto& info) { return "scale" + std::to_string(static_cast<int>(info.param)); });

}  // namespace
}  // namespace lumesca
