/*
 * Renders a fixture scene to an image and compares single pixels with expected colours, at one and
 * at three device pixels per scene unit. Test points are given in scene units and scaled on
 * reading, so the same numbers serve both scales. Several tests render, change the scene and
 * render again, since what was drawn or skipped in one frame must not show wrongly in the next.
 * Each test starts from a newly loaded scene.
 */
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

class SceneRenderTest : public ::testing::TestWithParam<double> {
protected:
    static void SetUpTestSuite() { test::ensureQtApp(); }

    // The colour at a scene point of a fresh rendering, at the test's scale.
    QColor at(const QImage& image, double x, double y) const {
        // The image must come from render() at the same scale: scene point (20, 20) is read at
        // pixel (60, 60) when the scale is 3.
        return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
    }
    QImage render() const { return test::renderScene(*scene, scale); }

    double scale = GetParam();
    std::unique_ptr<Scene> scene = Scene::load(test::fixture("render.json"));
};

::testing::AssertionResult isColor(const QColor& got, QRgb rgb) {
    // QColor ignores the alpha of a QRgb, so plain 0xRRGGBB values will do. Two steps per channel
    // are allowed for rounding, as half of 255 may come out as 127 or 128.
    const QColor want(rgb);
    const bool close = std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
                       std::abs(got.blue() - want.blue()) <= 2;
    if (close) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.name().toStdString() << " is not " << want.name().toStdString();
}

TEST_P(SceneRenderTest, TintsKeepShapeAndTransparency) {
    const QImage image = render();
    // Asserted, because the points read below would miss their art, or the image, if the size were
    // wrong.
    ASSERT_EQ(image.width(), static_cast<int>(480 * scale));
    ASSERT_EQ(image.height(), static_cast<int>(800 * scale));
    EXPECT_TRUE(isColor(at(image, 20, 20), 0x00ff00)) << "a full tint is the colour";
    EXPECT_TRUE(isColor(at(image, 5, 5), 0xffffff)) << "transparent pixels stay transparent";
    // Half of (0, 128, 0) over white gives 127.5, 64 + 127.5 and 127.5, which is 0x80c080.
    EXPECT_TRUE(isColor(at(image, 440, 220), 0x80c080)) << "half-transparent art keeps its transparency";
    EXPECT_TRUE(isColor(at(image, 150, 50), 0x800080)) << "half a blue tint over red mixes";
    EXPECT_TRUE(isColor(at(image, 300, 50), 0x0000ff)) << "a container's tint reaches its art";
    EXPECT_TRUE(isColor(at(image, 420, 50), 0x008080)) << "the art's own tint first, then its container's";
    EXPECT_TRUE(isColor(at(image, 50, 650), 0xffffff)) << "hidden art draws nothing";
}

TEST_P(SceneRenderTest, MultiplyDarkensOnlyWhatLiesUnderTheArt) {
    const QImage image = render();
    for (const double top : {200.0, 400.0}) {  // multiply on the art itself, then on its container
        SCOPED_TRACE(top);
        // Multiplying works per channel: 128 * 255 / 255 keeps 128 and 128 * 0 gives 0, so grey
        // turns yellow into 0x808000 and white into plain grey.
        EXPECT_TRUE(isColor(at(image, 75, top + 75), 0x808000)) << "grey over yellow";
        EXPECT_TRUE(isColor(at(image, 125, top + 75), 0x808080)) << "grey over white";
        EXPECT_TRUE(isColor(at(image, 25, top + 25), 0xffff00)) << "yellow beside the art";
        EXPECT_TRUE(isColor(at(image, 175, top + 75), 0xffffff)) << "white beside the art";
    }
}

TEST_P(SceneRenderTest, ChangesAfterDrawingAreDrawnNextTime) {
    // The first rendering matters although its image is dropped: the changes must reach a scene
    // that has already been drawn.
    render();
    scene->require("tinted").setColorTransform(ColorTransform::tint(0x0000ff));
    scene->require("group").setColorTransform(ColorTransform::tint(0xffff00));
    // An empty transform is the identity, so the half tint goes and the red art shows again.
    scene->require("half").setColorTransform({});
    scene->require("shade").setBlend(Blend::Normal);
    const QImage image = render();
    EXPECT_TRUE(isColor(at(image, 20, 20), 0x0000ff));
    EXPECT_TRUE(isColor(at(image, 300, 50), 0xffff00));
    EXPECT_TRUE(isColor(at(image, 150, 50), 0xff0000));
    EXPECT_TRUE(isColor(at(image, 75, 275), 0x808080));
}

// Art under opaque art is skipped while covered: it must show as soon as anything uncovers it.
TEST_P(SceneRenderTest, CoveredArtShowsWhenUncovered) {
    Element& top = scene->require("top");
    const auto lowAndTop = [&] {
        // With top at x 300 both points lie under it; at 350 only the right one does. Every later
        // step first undoes the one before, so a single cause uncovers the art each time.
        const QImage image = render();
        return std::pair{at(image, 325, 250), at(image, 375, 250)};
    };
    EXPECT_TRUE(isColor(lowAndTop().first, 0xff0000)) << "covered";

    top.setX(350);
    auto [left, right] = lowAndTop();
    EXPECT_TRUE(isColor(left, 0x0000ff)) << "uncovered by a move";
    EXPECT_TRUE(isColor(right, 0xff0000));

    top.setX(300);
    top.setAlpha(0.5);
    EXPECT_TRUE(isColor(lowAndTop().first, 0x800080)) << "under translucent art";
    top.setAlpha(1);
    top.setBlend(Blend::Multiply);
    // Red times blue leaves every channel at 0.
    EXPECT_TRUE(isColor(lowAndTop().first, 0x000000)) << "under multiplied art";
    top.setBlend(Blend::Normal);
    scene->root().setAlpha(0.5);
    // The container's alpha applies to each piece of art, not to the flattened group. Blue at half
    // over white is (127.5, 127.5, 255); red at half over that is (191, 64, 128), or 0xbf4080.
    EXPECT_TRUE(isColor(lowAndTop().first, 0xbf4080)) << "under art in a translucent container";
    scene->root().setAlpha(1);
    top.setVisible(false);
    EXPECT_TRUE(isColor(lowAndTop().first, 0x0000ff)) << "under hidden art";
}

// A group wholly off the screen is passed over while it stays so: a change deep inside it
// that brings something into view shows in the next frame.
TEST_P(SceneRenderTest, ArtBroughtInFromOffTheScreenShows) {
    const std::vector<std::pair<const char*, std::function<void(Scene&)>>> changes{
        {"moved", [](Scene& s) { s.require("offside/shelf/stray").setX(-500); }},
        {"its group moved", [](Scene& s) { s.require("offside/shelf").setX(-500); }},
        {"shown", [](Scene& s) { s.require("offside/shelf/hidden").setVisible(true); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Loaded anew for each change, so the group is off the screen again and no earlier change
        // helps.
        scene = Scene::load(test::fixture("render.json"));
        // This frame has to be drawn before the change, as it is the one in which the group is
        // passed over.
        EXPECT_TRUE(isColor(at(render(), 150, 730), 0xffffff));
        change(*scene);
        EXPECT_TRUE(isColor(at(render(), 150, 730), 0xff0000));
    }
}

TEST_P(SceneRenderTest, TextDrawsInsideItsBox) {
    const QImage image = render();
    const Rect box = scene->require("label").sceneBounds();
    // An empty box would leave the loops below without a single sample.
    ASSERT_FALSE(box.empty());
    int dark = 0;
    for (double x = box.x; x < box.x + box.width; x += 1) {
        // Takes one sample per scene unit at either scale, so the count does not grow with the
        // image; a comparison adds 1 when true.
        for (double y = box.y; y < box.y + box.height; y += 1) dark += at(image, x, y).lightness() < 100;
    }
    EXPECT_GT(dark, 50);
    EXPECT_TRUE(isColor(at(image, box.x + box.width + 2, box.y + box.height / 2), 0xffffff));
}

TEST(SceneRenderFileTest, ReportsWhatItCouldNotWrite) {
    test::ensureQtApp();
    const auto scene = Scene::load(test::fixture("render.json"));
    // A folder that does not exist and a scale of zero or less are reported by the return value,
    // not by an exception.
    EXPECT_FALSE(scene->renderToFile("/nonexistent/folder/scene.png", 1));
    EXPECT_FALSE(scene->renderToFile(test::fixture("unused.png"), 0));
    EXPECT_FALSE(scene->renderToFile(test::fixture("unused.png"), -2));
}

// The names keep only the whole part of the scale, so 1.0 and 1.5 would both be "x1", and test
// names must differ.
INSTANTIATE_TEST_SUITE_P(Scales, SceneRenderTest, ::testing::Values(1.0, 3.0),
                         [](const auto& info) { return "x" + std::to_string(static_cast<int>(info.param)); });

}  // namespace
}  // namespace lumesca
