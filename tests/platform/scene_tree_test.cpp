/*
 * Elements made from a scene's library are added to its tree, moved and removed, while the tests
 * check ownership, hit testing, tints, frames and tweens. Ownership travels in unique_ptrs:
 * instantiate hands one out, addChild takes it and removeChild gives it back, so a raw pointer
 * stays usable only while one of these owners lives. The tests move time by calling advance on the
 * scene's tween engine, which drives both frame playback and tweens.
 */
#include <gtest/gtest.h>

#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

class SceneTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureQtApp(); }
    std::unique_ptr<Scene> scene = Scene::load(test::fixture("scene.json"));
};

TEST_F(SceneTreeTest, InstantiateMakesAFreshTreeEveryTime) {
    EXPECT_EQ(scene->libraryIdentifiers(), (std::vector<std::string>{"badge", "blink", "card"}));
    // An unknown identifier gives null and does not throw.
    EXPECT_EQ(scene->instantiate("nothing"), nullptr);

    std::unique_ptr<Element> first = scene->instantiate("badge");
    std::unique_ptr<Element> second = scene->instantiate("badge");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->name(), "") << "unnamed in the library, named by whoever creates it";
    EXPECT_EQ(first->kind(), ElementKind::Art);
    EXPECT_EQ(first->colorTransform(), ColorTransform::tint(0x00ff00));

    // Changing one instance leaves the library and the other instance alone.
    first->setColorTransform({});
    first->setX(40);
    EXPECT_EQ(second->colorTransform(), ColorTransform::tint(0x00ff00));
    // A third instance made after the change still starts at x 0, so the library entry itself was
    // not altered.
    EXPECT_EQ(scene->instantiate("badge")->x(), 0);

    std::unique_ptr<Element> card = scene->instantiate("card");
    // Unlike the badge, this item arrives with a name, and its subtree is built along with it.
    EXPECT_EQ(card->name(), "card");
    ASSERT_NE(card->find("label"), nullptr);
    EXPECT_EQ(card->find("label")->text(), "hi");
}

TEST_F(SceneTreeTest, AddedChildrenGoOnTopAndRemovedOnesDetach) {
    Element& holder = scene->require("app/holder");
    std::unique_ptr<Element> picture = scene->instantiate("badge");
    picture->setName("picture");
    // Kept because the unique_ptr is about to be moved away. The element itself stays the same
    // object through addChild and removeChild, so the pointer can be compared throughout.
    Element* raw = picture.get();
    EXPECT_FALSE(raw->shownInScene()) << "not in the scene before it is added";

    holder.addChild(std::move(picture));
    EXPECT_EQ(raw->parent(), &holder);
    EXPECT_EQ(raw->path(), "app/holder/picture");
    EXPECT_EQ(scene->root().find("app/holder/picture"), raw);
    EXPECT_TRUE(raw->shownInScene());
    // dot.svg paints 10 units in; the holder stands at y 500.
    EXPECT_EQ(scene->hitTest(15, 515), raw);

    std::unique_ptr<Element> second = scene->instantiate("badge");
    Element* top = second.get();
    holder.addChild(std::move(second));
    EXPECT_EQ(scene->hitTest(15, 515), top) << "the later child lies on top";

    // `removed` now keeps the element alive for the checks on `raw` below; dropping the result
    // here would leave `raw` dangling.
    std::unique_ptr<Element> removed = holder.removeChild(raw);
    ASSERT_EQ(removed.get(), raw);
    EXPECT_EQ(raw->parent(), nullptr);
    EXPECT_EQ(holder.child("picture"), nullptr);
    EXPECT_FALSE(raw->shownInScene());
    EXPECT_EQ(holder.removeChild(raw), nullptr) << "no longer a child";

    // The result is dropped, so this badge is destroyed and `top` must not be used afterwards.
    // With both badges gone the point hits nothing and the holder's bounds are empty.
    holder.removeChild(top);
    EXPECT_EQ(scene->hitTest(15, 515), nullptr);
    EXPECT_TRUE(scene->require("app/holder").sceneBounds().empty());
}

TEST_F(SceneTreeTest, ChildrenTakeOnTheTintOfTheirNewParent) {
    Element& holder = scene->require("app/holder");
    holder.setColorTransform(ColorTransform::tint(0xff0000));
    std::unique_ptr<Element> badge = scene->instantiate("badge");
    Element* raw = badge.get();
    holder.addChild(std::move(badge));
    const QImage tinted = test::renderScene(*scene);
    // The badge's own tint is green, but the holder's red is applied on top of it, so red is what
    // shows.
    EXPECT_EQ(tinted.pixelColor(20, 520), QColor(0xff0000));

    std::unique_ptr<Element> removed = holder.removeChild(raw);
    // The same element moves on with its own position unchanged. Without the holder's offset of
    // 500 it is drawn at y 20 instead of 520, and without the holder's tint it is green again.
    scene->require("app").addChild(std::move(removed));
    const QImage moved = test::renderScene(*scene);
    EXPECT_EQ(moved.pixelColor(20, 20), QColor(0x00ff00)) << "its own tint only";
}

TEST_F(SceneTreeTest, FramesStartStoppedOnTheFirstAndPlayWithTheClock) {
    Element& anim = scene->require("app/anim");
    Element& a = *anim.child("a");
    Element& b = *anim.child("b");
    EXPECT_EQ(anim.frameCount(), 3);
    // Frames are counted from 1, so the last of three is frame 3.
    EXPECT_EQ(anim.currentFrame(), 1);
    EXPECT_FALSE(b.visible());

    anim.playFrom(2);
    EXPECT_EQ(anim.currentFrame(), 2);
    EXPECT_EQ(a.x(), 10);
    scene->tweens().advance(0.05);
    EXPECT_EQ(anim.currentFrame(), 2) << "10 frames a second";
    // A frame lasts 0.1 s. After 0.05 s the second one still shows; 0.05 + 0.06 = 0.11 s passes
    // the limit and brings the third.
    scene->tweens().advance(0.06);
    EXPECT_EQ(anim.currentFrame(), 3);
    EXPECT_EQ(a.x(), 20);
    EXPECT_TRUE(b.visible());
    EXPECT_DOUBLE_EQ(b.alpha(), 0.5);
    scene->tweens().advance(1);
    EXPECT_EQ(anim.currentFrame(), 3) << "stops on the last frame";

    anim.playFrom(2);
    // Going to a frame also ends the playback started just before, so a whole second changes
    // nothing. The children return to their state in frame 1, which undoes what later frames had
    // set.
    anim.gotoAndStop(1);
    scene->tweens().advance(1);
    EXPECT_EQ(anim.currentFrame(), 1);
    EXPECT_EQ(a.x(), 0);
    EXPECT_FALSE(b.visible());
}

TEST_F(SceneTreeTest, DestroyedElementsLeaveTheEngine) {
    std::unique_ptr<Element> blink = scene->instantiate("blink");
    blink->playFrom(1);
    // The element was never added to the scene, yet it plays and tweens on the scene's engine. One
    // tween is on the element and one on its child, so destroying the parent has to clear both.
    scene->tweens().tweenX(*blink, 100, 1);
    scene->tweens().tweenAlpha(*blink->child("on"), 0, 1);
    EXPECT_TRUE(scene->tweens().busy());
    blink.reset();
    EXPECT_FALSE(scene->tweens().busy());
    // Advancing after the destruction would reach freed elements if the engine had kept any of
    // them.
    scene->tweens().advance(2);
}

}  // namespace
}  // namespace lumesca
