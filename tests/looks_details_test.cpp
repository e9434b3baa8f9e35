// The product details panel on the compiled scene: texts, picture sets, tints, link.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>

#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/element_impl.h"
#include "tests/looks_flow.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::kBack;
using test::LooksTest;
using test::kSlotFields;
using test::tintOf;

// One slot of the palette and what its panel must show. The index picks the button and the app's
// fields from kSlotFields, the remaining members give the expected heading and artwork, and
// DetailsPanel runs once for each row.
struct SlotCase {
    int slot;  // into kSlotFields
    const char* capitals;
    // The library name given to instantiate(); it also becomes the test's name, so it has to
    // differ from row to row.
    const char* picture;
    const char* overlay;
    const char* copyName;     // nullptr: not fixed
    const char* overlayName;  // nullptr: not fixed
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.capitals; }

// The order matters: the test takes 0 as the base picture, 1 as its copy and 2 as the colour
// overlay.
const char* const kHolders[] = {"app/makeupDetails/prodImg_mc/baseImage", "app/makeupDetails/prodImg_mc/prodImg",
                                "app/makeupDetails/prodImg_mc/prodImgMask"};

// The artwork a created picture was made from, told by where it draws.
QRectF artRectOf(const Element& e) { return e.impl().art ? e.impl().art->artRect() : QRectF(); }

// Adds the row to the shared looks fixture; TEST_P needs both bases.
class DetailsPanel : public test::LooksTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(DetailsPanel, ShowsTheSlotWithOnePictureSetInItsColour) {
    const SlotCase& c = GetParam();
    const test::SlotFields& s = kSlotFields[c.slot];
    launchAs(23);
    test::openLook(f, 2);
    // No time passes between this tap and the back tap, so texts, pictures and tints must all be
    // in place at once and not only after the slide.
    f.tap(std::string("app/makeupPalete/") + s.button);

    EXPECT_EQ(app().makeupCategory, s.displayName);
    EXPECT_EQ(app().titleTxt->text(), s.displayName);
    EXPECT_EQ(app().mainBackButtonText->text(), "BACK");
    EXPECT_EQ(app().looksMode, "details");
    EXPECT_EQ(app().detailsCategoryTitle->text(), c.capitals);
    // s.colorName is a pointer to a member of the app, so this compares the panel with the app's
    // own field for the slot.
    EXPECT_EQ(app().detailsName->text(), app().*s.colorName);
    EXPECT_EQ(app().detailsDescription->text(), app().*s.description);
    EXPECT_EQ(app().detailsProduct->text(), app().*s.product);
    EXPECT_EQ(app().productLink, app().*s.link);

    // An assertion that ends the test, because the next lines take the first child of each holder
    // and an empty one has none.
    for (const char* holder : kHolders) ASSERT_EQ(f.element(holder).children().size(), 1u) << holder;
    Element& base = *f.element(kHolders[0]).children()[0];
    Element& copy = *f.element(kHolders[1]).children()[0];
    Element& overlay = *f.element(kHolders[2]).children()[0];
    // The app must point at the very elements that hang in the scene, not at equal ones.
    EXPECT_EQ(app().newBaseProductImage, &base);
    EXPECT_EQ(app().newProductImage, &copy);
    EXPECT_EQ(app().newProductMask, &overlay);
    EXPECT_EQ(base.name(), "baseImage");
    EXPECT_TRUE(copy.cached());
    if (c.copyName) {
        EXPECT_EQ(copy.name(), c.copyName);
    }
    if (c.overlayName) {
        EXPECT_EQ(overlay.name(), c.overlayName);
    }
    // A fresh instance of the named artwork gives the rectangle to compare with. Base and copy
    // come from the same picture, the overlay from its mask.
    EXPECT_EQ(artRectOf(base), artRectOf(*f.scene().instantiate(c.picture)));
    EXPECT_EQ(artRectOf(copy), artRectOf(*f.scene().instantiate(c.picture)));
    EXPECT_EQ(artRectOf(overlay), artRectOf(*f.scene().instantiate(c.overlay)));

    Element& overlayHolder = *app().prodImgMask;
    // The tint sits on the holder, not on the picture inside it. Multiplied with what lies
    // beneath, it colours the product and keeps its shading.
    EXPECT_EQ(overlayHolder.colorTransform(), tintOf(app().*s.colorValue));
    EXPECT_EQ(app().colorSwatch->colorTransform(), tintOf(app().*s.colorValue));
    EXPECT_EQ(overlayHolder.blend(), Blend::Multiply);
    EXPECT_EQ(overlayHolder.alpha(), 1);
    EXPECT_TRUE(app().prodImg_mc->cached());

    f.tap(kBack);
    f.advance(0.5);
    // Closing empties the holders, so base, copy and overlay must not be used from here on.
    for (const char* holder : kHolders) EXPECT_TRUE(f.element(holder).children().empty()) << holder;
    EXPECT_FALSE(app().mDetails->visible());
    EXPECT_EQ(app().mDetails->x(), 480);
    EXPECT_EQ(app().newBaseProductImage, nullptr);
}

// The first number is the position in kSlotFields, so these rows must follow that table's order.
// Names are fixed for three slots only: the copy of eye liner and mascara, and the overlay of lip
// liner.
INSTANTIATE_TEST_SUITE_P(
    Slots, DetailsPanel,
    ::testing::Values(SlotCase{0, "FOUNDATION", "foundation", "foundationMask", nullptr, nullptr},
                      SlotCase{1, "EYE LID", "eyeShadow", "eyeShadowMask", nullptr, nullptr},
                      SlotCase{2, "EYE CREASE", "powderMakeup", "powderMask", nullptr, nullptr},
                      SlotCase{3, "EYE LINER", "eyeliner", "eyelinerMask", "image", nullptr},
                      SlotCase{4, "MASCARA", "mascaraPic", "mascaraMask", "image", nullptr},
                      SlotCase{5, "CHEEKS", "blush", "blushMask", nullptr, nullptr},
                      SlotCase{6, "LIP LINER", "lipliner", "liplinerMask", nullptr, "liplinerMask"},
                      SlotCase{7, "LIP GLOSS", "lipgloss", "lipGlossMask", nullptr, nullptr},
                      SlotCase{8, "LIPSTICK", "lipstick", "lipstickMask", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.picture); });

TEST_F(LooksTest, TheTextsAndTitleComeAtTheTapAndThePanelSlidesAfterAQuarterSecond) {
    launchAs(4);
    test::openLook(f, 1);
    f.tap("app/makeupPalete/eyes_base_bttn");
    EXPECT_EQ(app().titleTxt->text(), "Eye Lid");
    EXPECT_EQ(app().mDetails->x(), 480);
    EXPECT_TRUE(app().mDetails->visible());
    // At 0.25 seconds the wait has just ended and nothing has moved yet. Another 0.5 brings both
    // screens to rest, which is why other tests wait 0.75 after opening a panel.
    f.advance(0.25);
    EXPECT_EQ(app().mDetails->x(), 480);
    EXPECT_EQ(app().makeupColors->x(), 0);
    f.advance(0.5);
    EXPECT_EQ(app().mDetails->x(), 0);
    EXPECT_EQ(app().makeupColors->x(), -480);
}

TEST_F(LooksTest, LeavingByTheSetupButtonLeavesNoExtraPicturesAtTheNextOpening) {
    launchAs(9);
    test::openLook(f, 3);
    f.tap("app/makeupPalete/lipstick_bttn");
    f.advance(0.75);
    f.tap("app/navBar/setup");
    f.advance(1.0);
    ASSERT_FALSE(app().mDetails->visible()) << "the wizard hides the panel";

    // Called directly because the wizard is on screen. The setup button left the panel without its
    // usual closing, so pictures of the lipstick visit could still be there; a holder with two
    // children would show it.
    app().showCheeks();
    for (const char* holder : kHolders) EXPECT_EQ(f.element(holder).children().size(), 1u) << holder;
    f.advance(0.75);
    app().detailsBack();
    f.advance(0.5);
    for (const char* holder : kHolders) EXPECT_TRUE(f.element(holder).children().empty()) << holder;
}

TEST_F(LooksTest, LipLinerLeavesTheOverlayHolderCached) {
    launchAs(30);
    test::openLook(f, 2);
    f.tap("app/makeupPalete/lipstick_bttn");
    // The starting state: opening the lipstick panel does not cache the holder. The flag found at
    // the end therefore comes from lip liner and outlasts both the closing and the opening of
    // another slot.
    EXPECT_FALSE(app().prodImgMask->cached());
    f.advance(0.75);
    f.tap(kBack);
    f.advance(0.5);
    f.tap("app/makeupPalete/lips_liner_bttn");
    f.advance(0.75);
    f.tap(kBack);
    f.advance(0.5);
    f.tap("app/makeupPalete/foundation_bttn");
    EXPECT_TRUE(app().prodImgMask->cached());
}

TEST_F(LooksTest, AfterSeveralOpeningsOneLinkTapOpensOnePage) {
    launchAs(16);
    test::openLook(f, 1);
    // Two visits before the one that counts. If every opening added another handler to the link,
    // the single tap below would open three pages.
    for (const char* button : {"cheeks_bttn", "lipstick_bttn"}) {
        f.tap(std::string("app/makeupPalete/") + button);
        f.advance(0.75);
        f.tap(kBack);
        f.advance(0.5);
    }
    f.tap("app/makeupPalete/cheeks_bttn");
    f.advance(0.75);
    f.tap("app/makeupDetails/linkButton");
    ASSERT_EQ(f.browser().opened().size(), 1u);
    // The field holds the address without its scheme, which is put in front when the link is
    // opened.
    EXPECT_EQ(f.browser().opened()[0].url, "http://" + app().pCheeksURL);
    EXPECT_EQ(f.browser().opened()[0].target, "_self");
    EXPECT_TRUE(app().internetMode);
}

TEST_F(LooksTest, ABrowserThatCannotOpenLeavesThePanelOpen) {
    launchAs(16);
    test::openLook(f, 1);
    f.tap("app/makeupPalete/eyes_mascara_bttn");
    f.advance(0.75);
    f.browser().setFailing(true);
    f.tap("app/makeupDetails/linkButton");
    // The failed attempt is still counted by the test browser, and internetMode is set although no
    // page came up.
    EXPECT_EQ(f.browser().opened().size(), 1u);
    EXPECT_TRUE(app().internetMode);
    EXPECT_EQ(app().looksMode, "details");
    f.advance(0.5);
    EXPECT_EQ(app().mDetails->x(), 0);
    EXPECT_TRUE(app().mDetails->visible());
}

TEST_F(LooksTest, WithoutABrowserTheShopAddressIsCopiedAndThePanelSaysSoForAMoment) {
    launchAs(16);
    test::openLook(f, 1);
    f.tap("app/makeupPalete/eyes_mascara_bttn");
    f.advance(0.75);
    const Element& notice = f.element("app/makeupDetails/shopNoticeTxt");
    f.tap("app/makeupDetails/linkButton");
    // The first tap is made with a working browser, so the copy found later can only come from the
    // failed one.
    EXPECT_TRUE(f.clipboard().copied().empty()) << "an opened page copies nothing";
    EXPECT_FALSE(notice.shownInScene());

    f.browser().setFailing(true);
    f.tap("app/makeupDetails/linkButton");
    const std::vector<std::string> copied{"http://" + app().pMascaraURL};
    EXPECT_EQ(f.clipboard().copied(), copied);
    EXPECT_TRUE(notice.shownInScene());
    EXPECT_EQ(notice.alpha(), 1);
    EXPECT_EQ(notice.text(), "Could not open the shop page: its address is copied");
    // The notice must last beyond 2.9 seconds and be gone by 3.6, the sum of the two waits.
    f.advance(2.9);
    EXPECT_TRUE(notice.shownInScene()) << "long enough to be read";
    f.advance(0.7);
    EXPECT_FALSE(notice.visible());
    EXPECT_EQ(app().looksMode, "details");
    EXPECT_EQ(app().mDetails->x(), 0);

    // Left at once: the next panel opens without it.
    f.tap("app/makeupDetails/linkButton");
    f.tap(kBack);
    f.advance(0.5);
    EXPECT_FALSE(notice.visible());
    f.tap("app/makeupPalete/cheeks_bttn");
    f.advance(0.75);
    // Only 1.25 seconds have passed since the link was tapped, less than the 2.9 the notice stays
    // up if left alone, so it is the closing that took it away.
    EXPECT_FALSE(notice.shownInScene());

    // Left by the setup button, which does not close the panel, and opened again within
    // the moment.
    f.tap("app/makeupDetails/linkButton");
    f.tap("app/navBar/setup");
    f.advance(1.0);
    // Again 1.75 seconds after the tap, within the notice's time, so the opening itself must clear
    // what the setup button left behind.
    app().showLipstick();
    f.advance(0.75);
    EXPECT_FALSE(notice.shownInScene());
}

TEST_F(LooksTest, TheRenderedPanelShowsTheSlotColourInItsSwatch) {
    launchAs(27);
    test::openLook(f, 3);
    f.tap("app/makeupPalete/lips_gloss_bttn");
    f.advance(0.75);
    // Reads the painted pixels instead of the stored tint, so a tint that is set but not drawn
    // would be noticed.
    const QImage image = test::renderScene(f.scene(), 1);
    ASSERT_FALSE(image.isNull());
    test::expectColourAtCentre(image, *app().colorSwatch, app().pLipGlossColorID);
}

// A second button or key within the panel's quarter-second delay: wherever the app goes
// from there, the panel does not come in later, and the look menu opened next shows with
// nothing over it and takes its taps.
// Screens wait beside the scene (the main menu at x -480, the panels at 480): a tap in the
// window's bands around the scene, or a scripted one there, reaches none of them.
TEST_F(LooksTest, TapsBesideTheSceneReachNothingParkedThere) {
    launchAs(12);
    test::openLook(f, 2);
    f.tap("app/makeupPalete/foundation_bttn");
    f.advance(1);
    // A copy, to be compared with the list after all the taps: none of them may have recorded a
    // page view.
    const std::vector<std::string> views = f.pageViews();
    // -240 is the middle of a 480 wide screen parked at -480. -0.5 lies just past the left edge,
    // and 480 and 800 fall on the right and lower edges, which already count as outside.
    const double points[][2] = {{-28, 445}, {-240, 300}, {-0.5, 400}, {500, 445}, {480, 300}, {240, 800}, {240, 900}};
    for (const auto& [x, y] : points) {
        f.scene().press(x, y);
        f.scene().release(x, y);
        f.advance(1);
        EXPECT_EQ(app().looksMode, "details") << x << "," << y;
        EXPECT_FALSE(app().isTipMenuOn) << x << "," << y;
        EXPECT_TRUE(app().isLookMenuOn) << x << "," << y;
        EXPECT_EQ(app().mDetails->x(), 0) << x << "," << y;
    }
    EXPECT_EQ(f.pageViews(), views);
}

TEST(DetailsPanelDelay, APanelStillWaitingToSlideInIsDroppedByWhateverComesNext) {
    using test::AppFixture;
    struct Next {
        const char* what;
        // Takes the fixture as an argument, since the table is built before any case has started
        // its app.
        std::function<void(AppFixture&)> act;
    };
    // Presses by position. The bounds are read when the action runs, not when the table is built,
    // so they are those of the screen at that moment.
    auto tapAtCentreOf = [](const char* path) {
        return [path](AppFixture& f) {
            const Rect b = f.element(path).sceneBounds();
            f.scene().press(b.x + b.width / 2, b.y + b.height / 2);
            f.scene().release(b.x + b.width / 2, b.y + b.height / 2);
        };
    };
    auto key = [](DeviceKey k) { return [k](AppFixture& f) { f.input().press(k); }; };
    const Next cases[] = {
        {"Share", tapAtCentreOf("app/makeupPalete/shareBttn")},
        {"Face Chart", tapAtCentreOf("app/makeupPalete/previewBttn")},
        {"Tips", tapAtCentreOf("app/makeupPalete/looksTipsButton")},
        {"the Menu key", key(DeviceKey::Menu)},
        {"the Enter key", key(DeviceKey::Enter)},
    };
    for (const Next& next : cases) {
        SCOPED_TRACE(next.what);
        AppFixture f;
        f.storeProfile(12, 1, 3, 4);
        f.launch();
        test::openLook(f, 2);
        f.tap("app/makeupPalete/lipstick_bttn");
        // Well inside the quarter second, so the panel is still waiting when the next action
        // comes.
        f.advance(0.1);
        next.act(f);
        // Far longer than the delay and the slide together: a panel that was not dropped would
        // have come in by now.
        f.advance(3);
        // Brings every case to the same place, whatever screen its action led to, before the look
        // menu is opened.
        f.input().press(DeviceKey::Menu);
        f.tap("app/appMainMenuMC/lookMainMenuButton");
        f.advance(1);
        const Element& panel = *f.app().mDetails;
        // Either state will do: not shown, or parked at the scene's right edge or beyond.
        EXPECT_TRUE(!panel.shownInScene() || panel.x() >= Scene::width) << "the panel is at x " << panel.x();
        for (const char* button : {"app/lookMenu/lookButton1", "app/lookMenu/lookButton2", "app/lookMenu/lookButton3"}) {
            const Rect b = f.element(button).sceneBounds();
            // Tests the centre of each button. The path only has to begin with the button's own,
            // so a part inside it counts as the button, while anything lying over it fails and is
            // named.
            const Element* hit = f.scene().hitTest(b.x + b.width / 2, b.y + b.height / 2);
            ASSERT_NE(hit, nullptr) << button;
            EXPECT_TRUE(hit->path().rfind(button, 0) == 0) << button << " is covered by " << hit->path();
        }
    }
}

}  // namespace
}  // namespace lumesca
