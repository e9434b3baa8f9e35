/*
 * Drives a loaded scene as a window would, with presses and releases at scene coordinates and with
 * key events sent to the QGraphicsScene beneath it. Tap handlers append labels to a shared list,
 * so a test can check both who was called and in what order. A tap is delivered on release, to the
 * element that was pressed and then up through its ancestors. Keys reach the entry only while it
 * has the focus, which a tap or a call to focus gives it.
 */
#include <QClipboard>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "platform/qt/render/scene_access.h"
#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

class SceneTapsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureQtApp(); }

    // Every tap on `path` logs `label`.
    void log(const std::string& path, const std::string& label) {
        // The label is also the handler's key, so logging the same label twice on one element
        // still gives one entry per tap. The lambda holds its own copy, as it outlives this call.
        scene->require(path).onTap(label, [this, label] { calls.push_back(label); });
    }
    void tap(double x, double y) {
        scene->press(x, y);
        scene->release(x, y);
    }
    // A miss becomes a word of its own, so the tests compare plain strings and never touch a null
    // element.
    std::string hitPath(double x, double y) const {
        const Element* hit = scene->hitTest(x, y);
        return hit ? hit->path() : "(nothing)";
    }

    // GoogleTest builds a new fixture object for each test, so handlers, removals and typed text
    // do not carry over. It does so after SetUpTestSuite, when the Qt application exists.
    std::unique_ptr<Scene> scene = Scene::load(test::fixture("taps.json"));
    std::vector<std::string> calls;
};

TEST_F(SceneTapsTest, HitsTheTopmostShownElementThatTakesTaps) {
    // The last rows pin the edges: x 470 hits and 480 misses, y 790 hits and 800 misses. The right
    // and bottom edges themselves are thus outside the scene, even where an element reaches across
    // them.
    const struct {
        double x, y;
        const char* hit;
        const char* why;
    } cases[] = {
        {50, 50, "floor", "an element without taps lets them through to what lies below"},
        {250, 50, "panel/button", "children are placed by their container"},
        {350, 50, "(nothing)", "a container without taps lets taps through all its children"},
        {50, 250, "under", "a hidden element is skipped"},
        {250, 250, "under2", "an element under a hidden container is skipped"},
        {50, 450, "glass", "a fully transparent element still takes taps"},
        {205, 405, "(nothing)", "art is hit only where its painted shape lies"},
        {220, 420, "dot", "inside the painted shape"},
        {150, 150, "(nothing)", "nothing there"},
        {10, 750, "parkedLeft", "the part of an element inside the scene"},
        {-28, 750, "(nothing)", "left of the scene, where the element goes on"},
        {470, 750, "parkedRight", "the part inside, on the right"},
        {480, 750, "(nothing)", "the first point right of the scene"},
        {510, 750, "(nothing)", "right of the scene"},
        {250, 790, "parkedBelow", "the part inside, at the bottom"},
        {250, 800, "(nothing)", "the first point below the scene"},
        {250, 840, "(nothing)", "below the scene"},
    };
    for (const auto& c : cases) EXPECT_EQ(hitPath(c.x, c.y), c.hit) << c.why;
}

TEST_F(SceneTapsTest, DeliversToTheElementThenEachAncestorInRegistrationOrder) {
    // Two different keys on one element both stay registered and run in the order they were added,
    // before the tap moves up to the panel and the root.
    log("panel/button", "button 1");
    log("panel/button", "button 2");
    log("panel", "panel");
    scene->root().onTap("root", [this] { calls.push_back("root"); });
    tap(250, 50);
    EXPECT_EQ(calls, (std::vector<std::string>{"button 1", "button 2", "panel", "root"}));
}

TEST_F(SceneTapsTest, RegisteringAKeyAgainKeepsOneCallPerTap) {
    for (int i = 0; i < 3; ++i) log("panel/button", "button");
    // The count is of keys, not of calls to onTap: the same key three times is one handler.
    EXPECT_EQ(scene->require("panel/button").tapHandlerCount(), 1u);
    tap(250, 50);
    EXPECT_EQ(calls, std::vector<std::string>{"button"});
}

TEST_F(SceneTapsTest, HiddenElementsGetNoTapsButTransparentOnesDo) {
    log("hidden", "hidden");
    log("under", "under");
    log("hiddenBox/inside", "inside");
    log("glass", "glass");
    // The three taps reach "under" beneath the hidden element, then "under2", which logs nothing,
    // then "glass". Neither "hidden" nor "inside" may appear.
    tap(50, 250);
    tap(250, 250);
    tap(50, 450);
    EXPECT_EQ(calls, (std::vector<std::string>{"under", "glass"}));

    // The handler registered while the element was hidden is still there. The same point now finds
    // this element, which lies above "under".
    scene->require("hidden").setVisible(true);
    tap(50, 250);
    EXPECT_EQ(calls.back(), "hidden");
}

TEST_F(SceneTapsTest, PressAndReleaseMustHitTheSameElement) {
    log("floor", "floor");
    log("panel/button", "button");
    // Pressed on the floor and released on the button, so neither is called. The second pair moves
    // 10 units but stays on the button, and that counts as a tap.
    scene->press(50, 50);
    scene->release(250, 50);
    scene->press(250, 50);
    scene->release(260, 60);
    EXPECT_EQ(calls, std::vector<std::string>{"button"});
    scene->release(250, 50);  // a release without its press
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SceneTapsTest, ElementsRemovedDuringATapAreSafe) {
    // Removed between press and release: nothing is delivered.
    log("floor", "floor");
    scene->press(50, 50);
    std::unique_ptr<Element> floor = scene->root().removeChild(&scene->require("floor"));
    // removeChild only detaches the element and hands over its ownership; the reset destroys it
    // while the press is still pending.
    floor.reset();
    scene->release(50, 50);
    EXPECT_TRUE(calls.empty());

    // A handler that destroys its own element: the ancestors still hear the tap.
    Element& panel = scene->require("panel");
    // The element returned by removeChild is not kept, so the button is destroyed at the end of
    // that statement, while its own handler is still running.
    scene->require("panel/button").onTap("remove", [&panel] { panel.removeChild(panel.child("button")); });
    log("panel", "panel");
    tap(250, 50);
    EXPECT_EQ(panel.child("button"), nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"panel"});
}

class SceneEntryTest : public SceneTapsTest {
protected:
    QGraphicsScene& graphics() const { return graphicsSceneOf(*scene); }
    // Whether the scene took the key.
    bool key(int code, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        // sendEvent returns after the event is handled, so the caller can check the entry's text
        // at once.
        QCoreApplication::sendEvent(&graphics(), &press);
        return press.isAccepted();
    }
    Element& entry() const { return scene->require("email", ElementKind::Entry); }
};

TEST_F(SceneEntryTest, ATapFocusesTheEntryForTyping) {
    tap(10, 610);
    ASSERT_NE(graphics().focusItem(), nullptr);
    // Qt's letter keys are consecutive, so 'b' gives Key_A + 1. The text goes "a", "ab", back to
    // "a" with Backspace, then "ac".
    for (const char c : std::string("ab")) key(Qt::Key_A + (c - 'a'), QString(QChar(c)));
    key(Qt::Key_Backspace);
    key(Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(entry().text(), "ac");

    scene->clearFocus();
    EXPECT_EQ(graphics().focusItem(), nullptr);
    key(Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(entry().text(), "ac");
}

TEST_F(SceneEntryTest, LeavesTheAppWideKeysToTheWindow) {
    entry().focus();
    // Return comes with the text "\r", as from a keyboard, and must be refused all the same.
    for (const int code : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Menu, Qt::Key_Back}) {
        EXPECT_FALSE(key(code, code == Qt::Key_Return ? QStringLiteral("\r") : QString())) << code;
    }
    // Shows that the entry still had the focus, so the refusals above were not for want of it.
    EXPECT_TRUE(key(Qt::Key_X, QStringLiteral("x")));
    EXPECT_EQ(entry().text(), "x");
}

// A line break pasted or set becomes a space, a run of them (CR LF, a blank line) one
// space, and typing goes on after the pasted text.
TEST_F(SceneEntryTest, PastedAndSetTextStaysOnOneLine) {
    entry().setText("me@\nexample\n");
    EXPECT_EQ(entry().text(), "me@ example ");

    entry().setText("me@");
    entry().focus();
    // Three runs of breaks: CR LF, a blank line, and U+2028, the Unicode line separator. Each
    // becomes one space.
    QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\n\nthree\u2028four"));
    key(Qt::Key_V, {}, Qt::ControlModifier);
    key(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(entry().text(), "me@one two three fourx");
}

// Text longer than the field scrolls with the caret: after End the end shows, after Home
// the start. Spaces then capitals, so only the capitals draw.
TEST_F(SceneEntryTest, TheCaretStaysInViewAsTheTextOutgrowsTheField) {
    const Rect field = entry().sceneBounds();
    const QRect rightHalf(int(field.x + field.width / 2), int(field.y), int(field.width / 2), int(field.height));
    // Counts dark pixels in the right half of the field, rendering the scene anew on each call so
    // that it sees the current scroll position.
    auto inkOnTheRight = [&] {
        const QImage image = test::renderScene(*scene);
        int ink = 0;
        for (int y = rightHalf.top(); y <= rightHalf.bottom(); ++y)
            for (int x = rightHalf.left(); x <= rightHalf.right(); ++x) ink += image.pixelColor(x, y).lightness() < 128;
        return ink;
    };
    tap(10, 610);
    // 150 spaces and 10 capitals, 160 characters in all. Spaces leave no ink, so dark pixels on
    // the right mean that the end of the text is in view.
    const QString typed = QString(150, ' ') + QString(10, 'W');
    for (const QChar c : typed) key(c == ' ' ? Qt::Key_Space : Qt::Key_W, QString(c));
    ASSERT_EQ(entry().text().size(), 160u);
    EXPECT_GT(inkOnTheRight(), 100) << "the end, where typing goes, is out of view";
    key(Qt::Key_Home);
    EXPECT_EQ(inkOnTheRight(), 0) << "the start does not show after Home";
    key(Qt::Key_End);
    EXPECT_GT(inkOnTheRight(), 100) << "the end does not show after End";
}

}  // namespace
}  // namespace lumesca
