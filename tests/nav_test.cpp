// Navigation modes, the main-menu slide, the main menu and the back dispatcher.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/app_fixture.h"

namespace lumesca {
namespace {

using test::AppFixture;

constexpr double kTolerance = 1e-6;
// Out of range on purpose, and used in two ways. In a ModeCase it marks flags that must stay as
// they were. Passed to onlyFlag or modeSwitcher it selects no flag, so all ten end up false.
constexpr int kKeep = -1;

// The order here must follow the index that modeSwitcher takes, because the tests compare this
// array with the same expected value as modeArray. For example isLookMenuOn sits at 7, the flag
// the "Look Menu" case expects. Reordering one entry breaks that match.
std::array<bool, 10> namedFlags(const makeupApp_proto& a) {
    return {a.setupModeIsOn, a.internetMode, a.isMainMenuOn,  a.isColorMenuOn, a.isColorDetailsOn,
            a.isFaceChartOn, a.isShareMenuOn, a.isLookMenuOn, a.isTipMenuOn,   a.isKitMenuOn};
}

// Builds the expected flags for one selected mode: onlyFlag(7) has true at position 7 alone, while
// -1, 10 or 42 fail the range check and leave all ten false.
std::array<bool, 10> onlyFlag(int index) {
    std::array<bool, 10> flags{};
    if (index >= 0 && index < 10) flags[static_cast<std::size_t>(index)] = true;
    return flags;
}

// A returning user on the main menu, the launch finished.
struct MainMenuFixture : AppFixture {
    // The profile has to be stored before launch, since a launch without one ends in the first-run
    // wizard instead of on the main menu.
    MainMenuFixture() {
        storeProfile(14, 2, 2, 2);
        launch();
    }
};

// One row per mode. An empty optional or a null pointer means that navMaster must leave that item
// alone, which the test checks against values it planted beforehand, so "unchanged" is tested and
// not skipped. Only a null title or a null opens drops its check.
struct ModeCase {
    const char* mode;
    int flag;  // kKeep: the flags stay as they were
    std::optional<bool> setupEnabled, backEnabled;  // none: unchanged
    const char* label;                              // nullptr: unchanged
    const char* title;                              // nullptr: left to the command
    const char* opens;                              // an element the command shows, or nullptr
};

TEST(NavMaster, EachModeSetsFlagsButtonsLabelTitleAndCommand) {
    const ModeCase cases[] = {
        {"setup", 0, false, false, "BACK", "Profile Setup", "app/setupScreens"},
        {"Main Menu", 2, true, false, "BACK", "Main Menu", "app/appMainMenuMC"},
        {"Look Menu", 7, true, true, "MENU", "Look Menu", nullptr},
        {"tips Menu", 8, true, true, "MENU", "MakeUp Tips", "app/tipsMenuMC"},
        {"kit menu", 9, true, true, "MENU", "MakeUp Kit", "app/makeupKitMC/kitMenuMC"},
        {"Face Chart", kKeep, true, true, "BACK", "Face Chart", nullptr},
        {"Share Menu", kKeep, true, true, "BACK", "Share", nullptr},
        {"colorMenu", kKeep, std::nullopt, std::nullopt, nullptr, nullptr, "app/makeupPalete"},
        {"Color Details", kKeep, true, true, "BACK", "Lipstick", nullptr},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new app for each row, so that flags, labels and running tweens of one mode cannot
        // reach the next.
        MainMenuFixture f;
        makeupApp_proto& app = f.app();
        // A state every mode visibly changes or visibly keeps.
        app.internetMode = true;
        // These two are the reverse of what the main menu leaves behind. A mode that sets setup on
        // or back off must therefore change them, and "colorMenu", which sets neither, must leave
        // exactly false and true.
        app.isSetupButtonEnabled = false;
        app.isBackButtonEnabled = true;
        // No mode writes "XX", so finding it afterwards proves the label was not touched.
        app.mainBackButtonText->setText("XX");
        // The "Color Details" title is taken from this category, which is why its row expects
        // "Lipstick".
        app.makeupCategory = "Lipstick";
        // Hidden first, so that its being visible later can only come from the command that
        // navMaster runs.
        if (c.opens) f.element(c.opens).setVisible(false);
        const std::array<bool, 10> before = app.modeArray;

        app.navMaster(c.mode, nullptr, false);

        std::array<bool, 10> expected = c.flag == kKeep ? before : onlyFlag(c.flag);
        // The snapshot comes from modeArray, but internetMode was switched on by hand as a named
        // flag, so only the named flags are expected to show it. In rows that select a flag,
        // expected[1] stays false: selecting a mode also clears internetMode.
        if (c.flag == kKeep) expected[1] = true;  // internetMode survives
        EXPECT_EQ(app.modeArray, c.flag == kKeep ? before : expected);
        EXPECT_EQ(namedFlags(app), expected);
        EXPECT_EQ(app.isSetupButtonEnabled, c.setupEnabled.value_or(false));
        EXPECT_EQ(app.isBackButtonEnabled, c.backEnabled.value_or(true));
        EXPECT_EQ(app.mainBackButtonText->text(), c.label ? c.label : "XX");
        if (c.title) {
            EXPECT_EQ(app.titleTxt->text(), c.title);
        }
        if (c.opens) {
            EXPECT_TRUE(f.element(c.opens).visible());
        }

        // The enabled flags change at once but the alpha fades, so it is read only after the fade
        // has had time to end: 1 for enabled, 0.25 for disabled. Rows without a setting skip this,
        // as the flags above were planted without touching the alpha.
        f.advance(0.5);
        if (c.setupEnabled) {
            EXPECT_NEAR(app.userSetupBttn->alpha(), *c.setupEnabled ? 1 : 0.25, kTolerance);
        }
        if (c.backEnabled) {
            EXPECT_NEAR(app.mainBackButton->alpha(), *c.backEnabled ? 1 : 0.25, kTolerance);
        }
        EXPECT_TRUE(app.mainBackButton->visible());
    }
}

TEST(NavMaster, TipsModeHidesTheKitContainerFirst) {
    MainMenuFixture f;
    f.app().makeupKitMC->setVisible(true);
    f.app().navMaster("tips Menu", nullptr, false);
    EXPECT_FALSE(f.app().makeupKitMC->visible());
}

// The counterpart of the "Lipstick" row above: "Blusher" matches no slot, so the title set by hand
// must survive.
TEST(NavMaster, ColorDetailsKeepsTheTitleForANameThatIsNoSlot) {
    MainMenuFixture f;
    f.app().makeupCategory = "Blusher";
    f.app().titleTxt->setText("Glamour");
    f.app().navMaster("Color Details", nullptr, false);
    EXPECT_EQ(f.app().titleTxt->text(), "Glamour");
}

// Names are matched with their case: "main menu" and "Main Menu" belong to different tables. The
// 0.6 seconds give any slide started by mistake time to show before the fields are compared.
TEST(NavMaster, NamesOutsideTheTablesDoNothing) {
    MainMenuFixture f;
    const FieldList before = f.app().fieldValues();
    f.app().navMaster("main menu", nullptr, false);  // a command, not a mode
    f.app().navCommander("Main Menu", nullptr);      // a mode, not a command
    f.advance(0.6);
    EXPECT_EQ(f.app().fieldValues(), before);
    EXPECT_EQ(f.app().masterMenu->x(), 0);
}

// Flag 7 is switched on before each bad index, so the clearing is visible. The values -1 and 10
// lie just outside the valid range 0 to 9.
TEST(ModeSwitcher, AnIndexOutsideTheTenClearsThemAll) {
    MainMenuFixture f;
    for (int index : {-1, 10, 42}) {
        f.app().modeSwitcher(7);
        f.app().modeSwitcher(index);
        EXPECT_EQ(f.app().modeArray, onlyFlag(kKeep)) << index;
        EXPECT_EQ(namedFlags(f.app()), onlyFlag(kKeep)) << index;
    }
}

// The menu jumps to -480 within the call and then slides: part-way at 0.25 seconds, in place by
// 0.6. With no outgoing screen and a false last argument, the three sub-menus must still be
// visible at the end.
TEST(MainMenuSlide, AfterAnEarlierSlideTheMenuComesInFromTheLeftAndNothingIsReset) {
    MainMenuFixture f;
    makeupApp_proto& app = f.app();
    for (Element* e : {app.makeupKitMC, app.tipMenuMC, app.masterLookMenu}) e->setVisible(true);

    app.navMaster("Main Menu", nullptr, false);
    EXPECT_EQ(app.masterMenu->x(), -480);
    f.advance(0.25);
    EXPECT_GT(app.masterMenu->x(), -480);
    EXPECT_LT(app.masterMenu->x(), 0);
    f.advance(0.35);
    EXPECT_EQ(app.masterMenu->x(), 0);
    for (Element* e : {app.makeupKitMC, app.tipMenuMC, app.masterLookMenu}) EXPECT_TRUE(e->visible());
}

TEST(MainMenuSlide, ARememberedScreenSlidesOutAndTheSubMenusAreHiddenAfter) {
    MainMenuFixture f;
    makeupApp_proto& app = f.app();
    for (Element* e : {app.makeupKitMC, app.tipMenuMC, app.masterLookMenu}) e->setVisible(true);
    app.masterLookMenu->setX(0);

    app.navMaster("Main Menu", app.masterLookMenu, true);
    // The current screen changes at the call, not at the end of the slide, so code that runs
    // during the slide already sees the main menu as current.
    EXPECT_EQ(app.currentMC, app.masterMenu);
    EXPECT_EQ(app.masterMenu->x(), -480);
    f.advance(0.25);
    EXPECT_GT(app.masterLookMenu->x(), 0);
    // The outgoing screen must stay visible while it moves and is hidden only once it has reached
    // 480. Hiding it earlier would make it vanish in mid-slide.
    EXPECT_TRUE(app.masterLookMenu->visible());
    f.advance(0.3);
    EXPECT_EQ(app.masterLookMenu->x(), 480);
    EXPECT_EQ(app.masterMenu->x(), 0);
    for (Element* e : {app.makeupKitMC, app.tipMenuMC, app.masterLookMenu}) EXPECT_FALSE(e->visible());
}

TEST(TopBar, ADisabledSetupButtonIgnoresTaps) {
    AppFixture f;
    f.launch();  // the first-run wizard, both buttons disabled
    const FieldList before = f.app().fieldValues();
    f.tap("app/navBar/setup");
    f.advance(0.6);
    EXPECT_EQ(f.app().fieldValues(), before);
    EXPECT_TRUE(f.app().userSetupBttn->visible());
    EXPECT_NEAR(f.app().userSetupBttn->alpha(), 0.25, kTolerance);
}

// Several families' flags on at once: the first in the dispatcher's order wins.
TEST(BackDispatch, TheFirstFlagInOrderTakesTheBack) {
    // Each branch leaves its own trace: setup takes setupStage from "2" to "1", tips takes tipMode
    // from "eyes" to "tipMenu", kit takes kitMode from "prep" to "kitMenu". A row expects one
    // trace and the other starting values, which shows that a single branch ran.
    struct Case {
        const char* name;
        std::array<bool, 4> flags;  // setup, tips, kit, looks
        const char* setupStage;
        const char* tipMode;
        const char* kitMode;
        bool mainMenu;  // the fallback or a branch ended on the main menu
    };
    const Case cases[] = {
        {"setup first", {true, true, true, true}, "1", "eyes", "prep", false},
        {"then tips", {false, true, true, true}, "2", "tipMenu", "prep", false},
        {"then kit", {false, false, true, true}, "2", "eyes", "kitMenu", false},
        {"then looks", {false, false, false, true}, "2", "eyes", "prep", true},
        {"fallback", {false, false, false, false}, "2", "eyes", "prep", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainMenuFixture f;
        makeupApp_proto& app = f.app();
        // Clears the main-menu flag left by the fixture, so that finding isMainMenuOn true
        // afterwards is the result of the back step.
        app.modeSwitcher(kKeep);
        app.setupModeIsOn = c.flags[0];
        app.isTipMenuOn = c.flags[1];
        app.isKitMenuOn = c.flags[2];
        app.isLookMenuOn = c.flags[3];
        app.setupStage = "2";
        app.tipMode = "eyes";
        app.kitMode = "prep";
        app.looksMode = "menu";
        app.isBackButtonEnabled = true;

        app.backNavController();
        EXPECT_EQ(app.setupStage, c.setupStage);
        EXPECT_EQ(app.tipMode, c.tipMode);
        EXPECT_EQ(app.kitMode, c.kitMode);
        EXPECT_EQ(app.isMainMenuOn, c.mainMenu);
    }
}

TEST(BackDispatch, NothingHappensWhileTheBackButtonIsDisabled) {
    MainMenuFixture f;  // the main menu disables back
    // Gives the dispatcher a branch to take, so that unchanged fields mean the handlers stopped at
    // the disabled button. Both ways in, key and click, are tried.
    f.app().setupModeIsOn = true;
    const FieldList before = f.app().fieldValues();
    f.app().backKeyHandler();
    f.app().backClickHandler();
    EXPECT_EQ(f.app().fieldValues(), before);
}

// From "details", "Face Chart", "Share" and "tips" back returns to "palette", from "palette" to
// "menu", and from "menu" to the main menu. An unknown mode such as "elsewhere" also leaves for
// the main menu, but with looksMode set to "menu".
TEST(BackDispatch, TheLooksFamilyIsToldApartByLooksMode) {
    struct Case {
        const char* looksMode;
        const char* after;
        bool leavesLooks;
    };
    const Case cases[] = {
        {"menu", "mainMenu", true},    {"palette", "menu", false}, {"details", "palette", false},
        {"Face Chart", "palette", false}, {"Share", "palette", false}, {"tips", "palette", false},
        {"elsewhere", "menu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looksMode);
        MainMenuFixture f;
        // Real taps open a look first, so flags and screens are those of an open palette; only
        // looksMode is then overwritten for each row.
        f.tap("app/appMainMenuMC/lookMainMenuButton");
        f.advance(0.6);
        f.tap("app/lookMenu/lookButton2");
        f.advance(1.5);
        f.app().looksMode = c.looksMode;
        f.app().backNavController();
        EXPECT_EQ(f.app().looksMode, c.after);
        EXPECT_EQ(f.app().isMainMenuOn, c.leavesLooks);
        EXPECT_EQ(f.app().isLookMenuOn, !c.leavesLooks);
    }
}

TEST(BackDispatch, BackDuringTheSplashRunsTheFallbackAndTheLaunchStillFollows) {
    AppFixture f;
    f.storeProfile(3, 1, 3, 1);
    f.start();
    // One second in, the splash is still up, so the key arrives before the launch has finished.
    // The later checks show that the stored profile is still loaded and the main menu ends in
    // place with back disabled.
    f.advance(1);
    f.input().press(DeviceKey::Back);
    makeupApp_proto& app = f.app();
    EXPECT_TRUE(app.isMainMenuOn);
    EXPECT_FALSE(app.setupMc->visible());
    EXPECT_TRUE(f.element("app/splash").visible());
    f.advance(4);
    EXPECT_EQ(app.profileType, 3);
    EXPECT_EQ(app.masterMenu->x(), 0);
    EXPECT_TRUE(app.isSetupButtonEnabled);
    EXPECT_FALSE(app.isBackButtonEnabled);
    EXPECT_FALSE(f.element("app/splash").visible());
}

// On a first run the wizard follows the splash with no mode selected, whatever Back during
// the splash selected: the state names no screen the wizard would cover.
TEST(BackDispatch, BackDuringAFirstRunsSplashLeavesTheWizardWithoutAMode) {
    AppFixture f;
    f.start();
    f.advance(1);
    f.input().press(DeviceKey::Back);
    f.advance(5);
    makeupApp_proto& app = f.app();
    EXPECT_TRUE(app.setupMc->visible());
    EXPECT_FALSE(app.isMainMenuOn);
    EXPECT_FALSE(app.masterMenu->visible());
}

TEST(MenuKey, OnThePaletteItMovesOnlyTheMainMenu) {
    MainMenuFixture f;
    f.tap("app/appMainMenuMC/lookMainMenuButton");
    f.advance(0.6);
    f.tap("app/lookMenu/lookButton1");
    f.advance(1.5);
    makeupApp_proto& app = f.app();
    ASSERT_EQ(app.looksMode, "palette");
    const FieldList before = app.fieldValues();
    const std::string title = app.titleTxt->text();
    const std::string label = app.mainBackButtonText->text();

    // Nothing advances the clock before the position is read, so the menu must be placed at once,
    // without a slide. The fields, title and label stay those of the palette, which is why the
    // Back below still leads to "menu".
    f.input().press(DeviceKey::Menu);
    EXPECT_EQ(app.masterMenu->x(), 0);
    EXPECT_TRUE(app.masterMenu->visible());
    EXPECT_NEAR(app.masterMenu->alpha(), 1, kTolerance);
    EXPECT_EQ(app.fieldValues(), before);
    EXPECT_EQ(app.titleTxt->text(), title);
    EXPECT_EQ(app.mainBackButtonText->text(), label);

    f.input().press(DeviceKey::Back);
    EXPECT_EQ(app.looksMode, "menu") << "dispatched as for the palette screen";
}

TEST(MenuKey, OnTheMainMenuNothingVisibleChanges) {
    MainMenuFixture f;
    makeupApp_proto& app = f.app();
    const FieldList before = app.fieldValues();
    f.input().press(DeviceKey::Menu);
    f.advance(0.6);
    EXPECT_EQ(app.fieldValues(), before);
    EXPECT_EQ(app.masterMenu->x(), 0);
    EXPECT_TRUE(app.masterMenu->visible());
    EXPECT_NEAR(app.masterMenu->alpha(), 1, kTolerance);
}

// If each Menu press added another handler to the button, one tap would record several page views.
// Comparing the whole list catches a repeat as well as any stray view from the launch.
TEST(MainMenu, ButtonsArmedAtEveryLaunchRunOncePerTap) {
    MainMenuFixture f;
    for (int i = 0; i < 3; ++i) f.input().press(DeviceKey::Menu);
    f.tap("app/appMainMenuMC/kitMainMenuButton");
    EXPECT_EQ(f.pageViews(), std::vector<std::string>{"Lumesca  //ACTION - Show Kit Menu - Pressed"});
}

}  // namespace
}  // namespace lumesca
