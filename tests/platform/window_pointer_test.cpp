// The window hands presses and drags to an element that follows the pointer, and nothing
// once the button is up: a hovering pointer, or one after a press that ended as a swipe,
// moves nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <vector>

#include "platform/qt/shell/window.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

TEST(WindowPointer, DragsReachTheElementOnlyWhileTheButtonIsDown) {
    test::ensureQtApp();
    test::TempDir dir;
    QFile file(QString::fromStdString(dir.file("scene.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"fonts": [], "root": {"name": "root", "type": "container", "children": [
        {"name": "photo", "type": "picture", "width": 480, "height": 800}]}})");
    file.close();
    auto scene = Scene::load(dir.file("scene.json"));
    std::vector<double> seen;
    scene->require("photo").onPointer([&](double x, double) { seen.push_back(x); });
    WindowInput input;
    int swipes = 0;
    input.setSwipeHandler([&](int) { ++swipes; });
    PhoneWindow window(*scene, input);
    window.resize(480, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* viewport = window.viewport();
    // As over the app's scene, whose text entries take hover events: moves without a
    // button reach the view.
    viewport->setMouseTracking(true);
    const auto scenePoint = [&](int x) { return window.mapFromScene(QPointF(x, 400)); };

    send(viewport, QEvent::MouseButtonPress, scenePoint(100), Qt::LeftButton);
    send(viewport, QEvent::MouseMove, scenePoint(200), Qt::LeftButton);
    send(viewport, QEvent::MouseMove, scenePoint(300), Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, scenePoint(300), Qt::NoButton);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 100, 1);
    EXPECT_NEAR(seen[2], 300, 1);
    EXPECT_EQ(swipes, 1) << "a long drag sideways is still a swipe";

    send(viewport, QEvent::MouseMove, scenePoint(420), Qt::NoButton);
    EXPECT_EQ(seen.size(), 3u) << "the hovering pointer after a swipe moved the element";
}

}  // namespace
}  // namespace lumesca
