// The phone window's placement of the scene: the largest scale that fits, no margin,
// centred on whole pixels, and no smaller than half the scene.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/qt/shell/window.h"
#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

TEST(PhoneWindowFit, DrawsTheSceneAtTheLargestScaleThatFitsCentredOnWholePixels) {
    test::ensureQtApp();
    std::unique_ptr<Scene> scene = Scene::load(test::fixture("taps.json"));
    WindowInput input;
    PhoneWindow window(*scene, input);
    window.show();
    EXPECT_EQ(window.minimumSize(), QSize(240, 400));
    const struct {
        QSize size;
        double scale;
        QPoint corner;  // where the scene's top left lies in the window
    } cases[] = {
        {{480, 800}, 1, {0, 0}},         // the default: one pixel per unit
        {{600, 1000}, 1.25, {0, 0}},
        {{1280, 800}, 1, {400, 0}},      // a wide window: bands left and right
        {{483, 800}, 1, {1, 0}},         // three pixels over: the corner on a whole pixel
        {{1000, 700}, 0.875, {290, 0}},
        {{480, 1000}, 1, {0, 100}},      // a tall window: bands above and below
        {{240, 400}, 0.5, {0, 0}},
    };
    for (const auto& c : cases) {
        window.resize(c.size);
        QCoreApplication::processEvents();
        ASSERT_EQ(window.size(), c.size);
        const QTransform toViewport = window.viewportTransform();
        const QPoint corner = window.viewport()->mapTo(&window, toViewport.map(QPointF(0, 0)).toPoint());
        EXPECT_DOUBLE_EQ(toViewport.m11(), c.scale) << c.size.width() << "x" << c.size.height();
        EXPECT_DOUBLE_EQ(toViewport.m22(), c.scale) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(corner, c.corner) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(toViewport.map(QPointF(0, 0)), QPointF(0, 0)) << "no fraction of a pixel";
    }
}

}  // namespace
}  // namespace lumesca
