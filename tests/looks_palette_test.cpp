// Look selection and the palette screen on the compiled scene.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>
#include <optional>

#include "looks/catalogue.h"
#include "tests/looks_flow.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using catalogue::LookId;
using test::kBack;
using test::LooksTest;
using test::kSlotFields;
using test::tintOf;

// Walks the app by taps from the main menu through the look menu to the palette, then checks the
// loaded fields, titles, page views, swatch tints and slides. Two parameterised suites carry
// tables: one picks a look for a profile type, the other goes back from the palette and its
// sub-screens. Time is moved on by advance, so a check placed straight after a tap sees what the
// tap itself set, and a later one sees what the animations did. The slot table and the catalogue's
// slots are read by the same index, so their orders must agree.
struct Selection {
    std::optional<int> profileType;
    int button;
    LookId look;
    int entry;
    const char* lookType;
    const char* title;
    const char* event;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Selection. A failing first row prints as "Classic Berry for profile type 36".
void PrintTo(const Selection& c, std::ostream* os) {
    *os << c.title << " for profile type " << (c.profileType ? std::to_string(*c.profileType) : "none");
}

class LookSelection : public test::LooksTest, public ::testing::WithParamInterface<Selection> {};

TEST_P(LookSelection, LoadsTheEntryOfTheProfileTypeWithItsLooksTips) {
    const Selection& c = GetParam();
    launchAs(20);
    // The launch needs a stored profile, so the case's value is written over it afterwards; that
    // is how even an absent profile type reaches the look button.
    app().profileType = c.profileType;
    test::openLook(f, c.button);

    EXPECT_EQ(app().lookType, c.lookType);
    EXPECT_EQ(app().makeupLookTitle, c.title);
    EXPECT_EQ(app().looksMode, "palette");
    EXPECT_EQ(app().titleTxt->text(), c.title);
    const catalogue::Entry& entry = catalogue::entry(c.look, c.entry);
    const auto& tips = catalogue::tips(c.look);
    // The index ties the two tables together: slot 0 is Foundation in both, slot 8 Lipstick.
    for (std::size_t i = 0; i < kSlotFields.size(); ++i) {
        const test::SlotFields& s = kSlotFields[i];
        SCOPED_TRACE(s.displayName);
        EXPECT_EQ(app().*s.colorName, entry.slots[i].colorName);
        EXPECT_EQ(app().*s.colorValue, entry.slots[i].colorValue);
        EXPECT_EQ(app().*s.product, entry.slots[i].product);
        EXPECT_EQ(app().*s.link, entry.slots[i].link);
        // The same tip is expected twice, as the slot's tip and as its description, while the
        // swatch repeats the colour value.
        EXPECT_EQ(app().*s.tip, tips[i]);
        EXPECT_EQ(app().*s.description, tips[i]);
        EXPECT_EQ(app().*s.swatch, entry.slots[i].colorValue);
    }
    // Calling back() on an empty list is undefined, so the test stops here if nothing was
    // reported.
    ASSERT_FALSE(f.pageViews().empty());
    EXPECT_EQ(f.pageViews().back(), std::string("Lumesca  //") + c.event);
}

// The first three rows load the entry numbered like the profile type. The last three pin the
// fallback: no type, 0 and 37 each load entry 1.
INSTANTIATE_TEST_SUITE_P(
    Looks, LookSelection,
    ::testing::Values(
        Selection{36, 3, LookId::ClassicBerry, 36, "wine", "Classic Berry", "ACTION - CLASSIC BERRY PALETTE - Pressed"},
        Selection{12, 1, LookId::Daytime, 12, "daytime", "Daytime", "ACTION - DAYTIME PALETTE - Pressed"},
        Selection{1, 2, LookId::Glamour, 1, "glamour", "Glamour", "ACTION - GLAMOUR PALETTE - Pressed"},
        Selection{std::nullopt, 2, LookId::Glamour, 1, "glamour", "Glamour", "ACTION - GLAMOUR PALETTE - Pressed"},
        Selection{0, 1, LookId::Daytime, 1, "daytime", "Daytime", "ACTION - DAYTIME PALETTE - Pressed"},
        Selection{37, 3, LookId::ClassicBerry, 1, "wine", "Classic Berry",
                  "ACTION - CLASSIC BERRY PALETTE - Pressed"}));

TEST_F(LooksTest, ALoadLeavesNothingOfTheEarlierEntry) {
    // The test rests on this entry having no Eye Lid colour name; if the catalogue changes there,
    // it stops instead of passing without proof.
    ASSERT_TRUE(catalogue::entry(LookId::Glamour, 31).slots[1].colorName.empty());
    launchAs(1);
    test::openLook(f, 1);
    // The other half of the premise: the Daytime entry did fill the field, so an empty value later
    // means it was overwritten.
    ASSERT_FALSE(app().pEyeBase.empty());

    f.tap(kBack);
    f.advance(0.5);
    app().profileType = 31;
    f.tap("app/lookMenu/lookButton2");
    // No time passes between the tap and this check, so the fields must be loaded by the tap and
    // not by the end of a slide.
    EXPECT_EQ(app().pEyeBase, "");
    EXPECT_EQ(app().pEyeBaseColorID, catalogue::entry(LookId::Glamour, 31).slots[1].colorValue);
}

TEST_F(LooksTest, ReopenedLookMenuCountsOneTapOnce) {
    launchAs(5);
    // The menu is opened twice and left open the second time. If each opening added another
    // handler to the look buttons, the single tap below would be counted twice.
    for (int round = 0; round < 2; ++round) {
        f.tap("app/appMainMenuMC/lookMainMenuButton");
        f.advance(0.5);
        EXPECT_EQ(app().titleTxt->text(), "Look Menu");
        EXPECT_EQ(app().mainBackButtonText->text(), "MENU");
        if (round == 0) {
            f.tap(kBack);
            f.advance(0.5);
        }
    }
    f.tap("app/lookMenu/lookButton1");
    const auto& views = f.pageViews();
    EXPECT_EQ(std::count(views.begin(), views.end(), "Lumesca  //ACTION - DAYTIME PALETTE - Pressed"), 1);
    EXPECT_EQ(std::count(views.begin(), views.end(), "Lumesca  //ACTION - Look Menu Button Pressed"), 2);
}

TEST_F(LooksTest, SwatchesTakeTheirColoursOverOneSecondWhileTheScreenSlidesInBetween) {
    launchAs(7);
    f.tap("app/appMainMenuMC/lookMainMenuButton");
    f.advance(0.5);
    f.tap("app/lookMenu/lookButton2");
    Element& palette = *app().makeupColors;
    EXPECT_TRUE(palette.visible());
    // The palette is made visible while still parked to the right at 480; from there it slides to
    // 0 as the look menu goes to -480.
    EXPECT_EQ(palette.x(), 480);
    EXPECT_TRUE(app().isBackButtonEnabled);

    f.advance(0.25);
    EXPECT_EQ(palette.x(), 480) << "the slide waits a quarter second";
    f.advance(0.25);
    EXPECT_GT(palette.x(), 0);
    EXPECT_LT(palette.x(), 480);
    f.advance(0.25);
    EXPECT_EQ(palette.x(), 0);
    EXPECT_EQ(app().masterLookMenu->x(), -480);
    // Swatches still short of their tint are counted, and one is enough, because a swatch whose
    // old and new colours happen to agree would already match.
    int stillChanging = 0;
    for (const test::SlotFields& s : kSlotFields)
        if (!(f.element(std::string("app/makeupPalete/") + s.swatchElement).colorTransform() ==
              tintOf(app().*s.swatch)))
            ++stillChanging;
    EXPECT_GT(stillChanging, 0) << "the tints run on after the slide";

    // The fourth quarter second completes one second since the tap, when the tints must have
    // ended. Quarters add up exactly in binary, so no rounding leaves the last step short.
    f.advance(0.25);
    for (const test::SlotFields& s : kSlotFields) {
        SCOPED_TRACE(s.displayName);
        EXPECT_EQ(f.element(std::string("app/makeupPalete/") + s.swatchElement).colorTransform(),
                  tintOf(app().*s.swatch));
    }
}

TEST_F(LooksTest, AMalformedColourValueLeavesItsSwatchAlone) {
    launchAs(7);
    test::openLook(f, 1);
    Element& cheeks = f.element("app/makeupPalete/cheeks_color");
    // Read after openLook has let the first tints finish, so a later difference can come only from
    // the second call.
    const ColorTransform before = cheeks.colorTransform();
    app().m_cheeks = "0xnothex";
    // The valid value is the control: its swatch must change, which shows that the call ran and
    // went past the malformed one.
    app().m_lipstick = "0x112233";
    app().showMakeupColors();
    f.advance(1.0);
    EXPECT_EQ(cheeks.colorTransform(), before);
    EXPECT_EQ(f.element("app/makeupPalete/lipstick_color").colorTransform(), tintOf("0x112233"));
}

TEST_F(LooksTest, TheRenderedPaletteShowsEachSlotColourAtItsSwatchCentre) {
    launchAs(29);
    test::openLook(f, 3);
    // The pixel check uses scene coordinates directly as pixel coordinates, so the image must have
    // one pixel to each scene unit.
    const QImage image = test::renderScene(f.scene(), 1);
    ASSERT_FALSE(image.isNull());
    for (const test::SlotFields& s : kSlotFields) {
        SCOPED_TRACE(s.displayName);
        test::expectColourAtCentre(image, f.element(std::string("app/makeupPalete/") + s.swatchElement),
                                   app().*s.swatch);
    }
}

// Every back branch of the looks family: where it lands, its title, label and sub-mode.
struct BackCase {
    // Doubles as the suffix of the generated test name, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    std::function<void(test::AppFixture&)> open;  // from the palette screen of Glamour
    const char* title;
    const char* label;
    // The sub-mode expected after the back tap, not the one the case was in before it.
    const char* looksMode;
    double paletteX;  // once the back slide has ended
};

void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class LooksBack : public test::LooksTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(LooksBack, LandsWithItsTitleLabelAndSubMode) {
    const BackCase& c = GetParam();
    launchAs(14);
    test::openLook(f, 2);
    // Each opener that taps also lets its slide finish, so back starts from a settled screen. The
    // title, label and sub-mode are then checked at once, the positions after the slide.
    c.open(f);
    f.tap(kBack);
    EXPECT_EQ(app().titleTxt->text(), c.title);
    EXPECT_EQ(app().mainBackButtonText->text(), c.label);
    EXPECT_EQ(app().looksMode, c.looksMode);
    f.advance(0.5);
    EXPECT_EQ(app().makeupColors->x(), c.paletteX);
    EXPECT_TRUE(app().isBackButtonEnabled);
}

// The empty opener stays on the palette, so its back leads to the look menu and parks the palette
// at 480; the other cases return to it at 0. Coming back titles the menu "Looks Menu", while
// opening it from the main menu gives "Look Menu".
INSTANTIATE_TEST_SUITE_P(
    Branches, LooksBack,
    ::testing::Values(
        BackCase{"palette", [](test::AppFixture&) {}, "Looks Menu", "MENU", "menu", 480},
        BackCase{"details", [](test::AppFixture& f) { f.tap("app/makeupPalete/cheeks_bttn"), f.advance(0.75); },
                 "Glamour", "BACK", "palette", 0},
        BackCase{"faceChart", [](test::AppFixture& f) { f.tap("app/makeupPalete/previewBttn"), f.advance(1); },
                 "Glamour", "BACK", "palette", 0},
        BackCase{"share", [](test::AppFixture& f) { f.tap("app/makeupPalete/shareBttn"), f.advance(0.5); },
                 "Glamour", "BACK", "palette", 0},
        // The tips leave the label as the palette had it: "MENU", from the look menu.
        BackCase{"tips", [](test::AppFixture& f) { f.tap("app/makeupPalete/looksTipsButton"), f.advance(0.5); },
                 "Glamour", "MENU", "palette", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LooksTest, BackFromTheLookMenuAndFromAnUnknownSubModeReachesTheMainMenu) {
    launchAs(3);
    f.tap("app/appMainMenuMC/lookMainMenuButton");
    f.advance(0.5);
    f.tap(kBack);
    EXPECT_EQ(app().looksMode, "mainMenu");
    EXPECT_EQ(app().titleTxt->text(), "Main Menu");
    EXPECT_EQ(app().mainBackButtonText->text(), "BACK");
    EXPECT_FALSE(app().isBackButtonEnabled);
    // The look menu is hidden only once it has slid out, hence the wait before its visibility is
    // checked.
    f.advance(0.5);
    EXPECT_FALSE(app().masterLookMenu->visible());
    EXPECT_EQ(app().masterMenu->x(), 0);

    test::openLook(f, 1);
    // An unknown sub-mode also ends on the main menu but leaves looksMode at "menu", where the
    // back from the look menu above left "mainMenu".
    app().looksMode = "somewhere else";
    f.tap(kBack);
    EXPECT_EQ(app().looksMode, "menu");
    EXPECT_TRUE(app().isMainMenuOn);
    EXPECT_EQ(app().titleTxt->text(), "Main Menu");
}

TEST_F(LooksTest, AnotherLookAfterBackRetintsTheSwatchesAndRetitles) {
    launchAs(18);
    test::openLook(f, 1);
    f.tap(kBack);
    f.advance(0.5);
    f.tap("app/lookMenu/lookButton3");
    // Title and label change with the tap; position and tints need the full second that follows.
    EXPECT_EQ(app().titleTxt->text(), "Classic Berry");
    EXPECT_EQ(app().mainBackButtonText->text(), "MENU");
    f.advance(1.0);
    EXPECT_EQ(app().makeupColors->x(), 0);
    EXPECT_EQ(f.element("app/makeupPalete/lipstick_color").colorTransform(), tintOf(app().m_lipstick));
}

}  // namespace
}  // namespace lumesca
