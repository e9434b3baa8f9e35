// The profile setup wizard driven by taps on the compiled scene.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/app_fixture.h"

namespace lumesca {
namespace {

using test::AppFixture;
using test::AppOptions;

// Slack for positions and opacities that an animation has driven to their end value, where exact
// equality of doubles is too strict.
constexpr double kTolerance = 1e-6;
// Elements are addressed by slash-separated paths from the scene root. The arrows under setupNav
// and the tap area are shared by the three steps, while each step has its own Next button.
constexpr const char* kStart = "app/setupScreens/beginSetupMC/setupStartButton";
constexpr const char* kForward = "app/setupScreens/setupNav/arrowForward";
// This arrow goes back one value within a step; kTopBack in the navigation bar goes back a whole
// step or leaves the wizard.
constexpr const char* kBackArrow = "app/setupScreens/setupNav/arrowBack";
constexpr const char* kTapArea = "app/setupScreens/setupTapClick";
constexpr const char* kTopBack = "app/navBar/back";
constexpr const char* kSkinNext = "app/setupScreens/setupSkin/nextButton";
constexpr const char* kEyesNext = "app/setupScreens/setupEyes/nextButton";
constexpr const char* kHairNext = "app/setupScreens/setupHair/nextButton";

// Taps, then moves the fixture's clock on so that what the tap started can run. The default half
// second is long enough for a strip to reach its new place, which checkMoves relies on.
void tapAndWait(AppFixture& f, const char* path, double seconds = 0.5) {
    f.tap(path);
    f.advance(seconds);
}

// From the begin screen into the skin step, its screen and arrows faded in.
void begin(AppFixture& f) { tapAndWait(f, kStart, 1.0); }

// Each tap gets its own half second, so the arrows work on a strip at rest. From the first value,
// n taps select value n + 1.
void forward(AppFixture& f, int taps) {
    for (int i = 0; i < taps; ++i) tapAndWait(f, kForward);
}

// A first run, launched and settled, at the skin step.
struct FirstRunWizard : AppFixture {
    // The options have to come in here because the constructor itself launches the app; changing
    // them afterwards would be too late.
    explicit FirstRunWizard(AppOptions options = {}) : AppFixture(std::move(options)) {
        launch();
        begin(*this);
    }
};

// A returning user (type 14) who opened the wizard with the setup button, at the skin step.
struct SetupButtonWizard : AppFixture {
    SetupButtonWizard() {
        // The profile must be in the store before the launch, since a launch that finds none
        // starts as a first run. The three profiles in these tests fit type = 9 * (hid - 1) + 3 *
        // (fid - 1) + eid: 2, 2, 2 gives 9 + 3 + 2 = 14.
        storeProfile(14, 2, 2, 2);
        launch();
        tapAndWait(*this, "app/navBar/setup");
        begin(*this);
    }
};

// Skin "dark", eyes "green", hair "red": type 35.
void chooseAll(AppFixture& f) {
    forward(f, 2);
    // A tenth of a second leaves the next step still fading in, but its arrows already respond.
    // The forward taps that follow take at least half a second, which lets the step settle before
    // its own Next is tapped.
    tapAndWait(f, kSkinNext, 0.1);
    forward(f, 1);
    tapAndWait(f, kEyesNext, 0.1);
    forward(f, 3);
    // No time passes after this last tap, so callers measure the closing sequence from the moment
    // of the commit.
    f.tap(kHairNext);
}

// One event per step in the order skin, eyes, hair, each carrying the committed code. The list is
// compared whole, so a missing, repeated or reordered event fails.
const std::vector<std::string> kEventsFor35{"Lumesca  //PROFILE SETUP COMPLETE - Skin: 3",
                                            "Lumesca  //PROFILE SETUP COMPLETE - Eyes: 2",
                                            "Lumesca  //PROFILE SETUP COMPLETE - Hair: 4"};

TEST(Wizard, AWholePassByTapsStoresTheProfileAndEndsOnTheMainMenu) {
    FirstRunWizard f;
    makeupApp_proto& app = f.app();
    EXPECT_EQ(app.navStatusTxt->text(), "FAIR");
    EXPECT_EQ(app.setupStage, "1");
    chooseAll(f);

    // Type, confirmation, status text and events are all in place at the commit itself, before the
    // clock moves.
    EXPECT_EQ(app.profileType, 35);
    EXPECT_TRUE(app.profileSetupConfirmation->visible());
    EXPECT_EQ(app.profileStatusTxt->text(), "Saving Profile Data");
    EXPECT_FALSE(app.isBackButtonEnabled);
    EXPECT_EQ(f.pageViews(), kEventsFor35);
    // The checks bracket each change: the text switches between 2.4 and 2.6 seconds after the
    // commit, and the main menu opens between 3.9 and 4.1.
    f.advance(2.4);
    EXPECT_EQ(app.profileStatusTxt->text(), "Saving Profile Data");
    f.advance(0.2);  // 2.6 s after the commit
    EXPECT_EQ(app.profileStatusTxt->text(), "Profile Setup Complete");
    f.advance(1.3);
    EXPECT_FALSE(app.isMainMenuOn);
    f.advance(0.2);  // 4.1 s
    EXPECT_TRUE(app.isMainMenuOn);
    EXPECT_EQ(app.titleTxt->text(), "Main Menu");
    EXPECT_EQ(app.masterMenu->x(), 0);
    EXPECT_TRUE(app.masterMenu->visible());
    EXPECT_TRUE(app.hairSetupScreen->visible()) << "the closing sequence hides nothing";
    EXPECT_EQ(f.pageViews().size(), 3u);

    // Reads the store rather than the app's fields, to prove what was written. The codes are kept
    // as text, the completion flag as a boolean.
    const std::unique_ptr<Store> stored = f.storedProfile();
    EXPECT_EQ(stored->text("profileType"), "35");
    EXPECT_EQ(stored->text("fid"), "3");
    EXPECT_EQ(stored->text("eid"), "2");
    EXPECT_EQ(stored->text("hid"), "4");
    EXPECT_EQ(stored->boolean("profileComplete"), true);

    // A new launch has to find the profile in the store. The app is fetched again through f.app()
    // instead of through the reference taken before the restart.
    f.restart();
    f.launch();
    EXPECT_FALSE(f.app().firstRun);
    EXPECT_EQ(f.app().profileType, 35);
}

// One arrow tap and the state expected once it has settled: the label shown, the strip's x and
// which arrows are still enabled.
struct Move {
    const char* arrow;
    const char* label;
    double strip;
    bool forwardOn, backOn;
};

// The moves are cumulative, each starting where the one before ended, so their order matters. The
// strip is a parameter because each step has its own, whereas the label and arrows are shared.
void checkMoves(AppFixture& f, Element& strip, const std::vector<Move>& moves) {
    makeupApp_proto& app = f.app();
    for (const Move& m : moves) {
        // This compares pointers, not text, so the tables must use the kForward constant itself.
        // Only the wording of the trace depends on it.
        SCOPED_TRACE(std::string(m.arrow == kForward ? "forward to " : "back to ") + m.label);
        tapAndWait(f, m.arrow);
        EXPECT_EQ(app.navStatusTxt->text(), m.label);
        EXPECT_NEAR(strip.x(), m.strip, kTolerance);
        EXPECT_EQ(app.forwardButtonActive, m.forwardOn);
        EXPECT_EQ(app.backButtonActive, m.backOn);
        // A disabled arrow stays on screen at opacity 0.1. The flag and the opacity are checked
        // separately so that they cannot drift apart.
        EXPECT_NEAR(app.setupNavGoFowardArrow->alpha(), m.forwardOn ? 1 : 0.1, kTolerance);
        EXPECT_NEAR(app.setupNavGoBackArrow->alpha(), m.backOn ? 1 : 0.1, kTolerance);
    }
}

TEST(Wizard, CarouselsMoveOneValueAtATimeAndArrowsStopAtTheEnds) {
    FirstRunWizard f;
    makeupApp_proto& app = f.app();
    EXPECT_TRUE(app.forwardButtonActive);
    EXPECT_FALSE(app.backButtonActive);
    // Each value is 480 units wide and the strip moves left, so value n rests at -480 * (n - 1).
    // Skin and eyes have three values and end at -960; hair has four and ends at -1440.
    checkMoves(f, *app.skinImageSlider,
               {{kForward, "MEDIUM", -480, true, true},
                {kForward, "DARK", -960, false, true},
                {kBackArrow, "MEDIUM", -480, true, true},
                {kBackArrow, "FAIR", 0, true, false}});
    tapAndWait(f, kSkinNext, 0.1);
    EXPECT_EQ(app.navStatusTxt->text(), "BLUE");
    checkMoves(f, *app.eyesImageSlider,
               {{kForward, "GREEN", -480, true, true},
                {kForward, "BROWN", -960, false, true},
                {kBackArrow, "GREEN", -480, true, true},
                {kBackArrow, "BLUE", 0, true, false}});
    tapAndWait(f, kEyesNext, 0.1);
    EXPECT_EQ(app.navStatusTxt->text(), "BLONDE");
    checkMoves(f, *app.hairImageSlider,
               {{kForward, "BROWN", -480, true, true},
                {kForward, "BLACK", -960, true, true},
                {kForward, "RED", -1440, false, true},
                {kBackArrow, "BLACK", -960, true, true},
                {kBackArrow, "BROWN", -480, true, true},
                {kBackArrow, "BLONDE", 0, true, false}});
}

TEST(Wizard, TapsOnADisabledArrowChangeNothing) {
    FirstRunWizard f;
    // A snapshot of the app's fields catches any change the tap causes, not just one in the label.
    // The strip's position is checked separately because it belongs to the scene element.
    const FieldList atFirst = f.app().fieldValues();
    tapAndWait(f, kBackArrow);
    EXPECT_EQ(f.app().fieldValues(), atFirst);
    EXPECT_EQ(f.app().skinImageSlider->x(), 0);

    forward(f, 2);
    const FieldList atLast = f.app().fieldValues();
    tapAndWait(f, kForward);
    EXPECT_EQ(f.app().fieldValues(), atLast);
    EXPECT_EQ(f.app().skinImageSlider->x(), -960);
}

TEST(Wizard, TheTapAreaCommitsWhicheverStepIsOpen) {
    FirstRunWizard f;
    makeupApp_proto& app = f.app();
    // The same element is tapped in all three steps, and setupMode decides which code it sets.
    // Taking the first skin, third eyes and first hair gives 0 + 0 + 3 = type 3.
    tapAndWait(f, kTapArea, 0.1);
    EXPECT_EQ(app.fid, 1);
    EXPECT_EQ(app.setupMode, "eyes");
    forward(f, 2);
    // No arrow tap follows to use up time, so the wait itself must outlast the fade or the next
    // commit would be ignored.
    tapAndWait(f, kTapArea, 0.3);  // the hair step faded in
    EXPECT_EQ(app.eid, 3);
    EXPECT_EQ(app.setupMode, "hair");
    EXPECT_EQ(app.setupStage, "3");
    tapAndWait(f, kTapArea, 0.1);
    EXPECT_EQ(app.hid, 1);
    EXPECT_EQ(app.profileType, 3);
    EXPECT_EQ(app.profileStatusTxt->text(), "Saving Profile Data");
}

TEST(Wizard, BackStepsWithinAWizardOpenedFromTheSetupButton) {
    SetupButtonWizard f;
    makeupApp_proto& app = f.app();
    EXPECT_TRUE(app.setupModeIsOn);
    EXPECT_EQ(app.titleTxt->text(), "Profile Setup");
    EXPECT_FALSE(app.isSetupButtonEnabled);
    EXPECT_FALSE(app.isBackButtonEnabled) << "back first acts in the eyes step";

    tapAndWait(f, kSkinNext, 0.1);
    EXPECT_TRUE(app.isBackButtonEnabled);
    // Moves the eyes to their third value first, so that the label and arrows seen after Back show
    // the skin step starting again at its first value.
    forward(f, 2);
    tapAndWait(f, kTopBack);
    EXPECT_EQ(app.setupStage, "1");
    EXPECT_EQ(app.navStatusTxt->text(), "FAIR");
    EXPECT_TRUE(app.forwardButtonActive);
    EXPECT_FALSE(app.backButtonActive);
    EXPECT_TRUE(app.eyesSetupScreen->visible()) << "left shown under the skin step";
    forward(f, 2);
    EXPECT_EQ(app.navStatusTxt->text(), "DARK");

    // Back at the first step does not leave this wizard; it resets DARK to FAIR. The longer wait
    // lets the renewed fade finish before Next is tapped.
    tapAndWait(f, kTopBack, 0.6);  // back in the skin step enters it once more, fading in
    EXPECT_EQ(app.setupStage, "1");
    EXPECT_EQ(app.navStatusTxt->text(), "FAIR");

    tapAndWait(f, kSkinNext, 0.3);  // the eyes step faded in
    tapAndWait(f, kEyesNext, 0.1);
    forward(f, 1);
    tapAndWait(f, kTopBack);
    EXPECT_EQ(app.setupStage, "2");
    EXPECT_EQ(app.setupMode, "eyes");
    EXPECT_EQ(app.navStatusTxt->text(), "BLUE");
    EXPECT_TRUE(app.hairSetupScreen->visible());

    tapAndWait(f, kEyesNext, 0.3);  // the hair step faded in
    tapAndWait(f, kHairNext, 0.1);
    const std::string status = app.profileStatusTxt->text();
    // Called directly rather than through the button, so the check covers the method's own refusal
    // during the closing.
    app.backNavController();  // during the closing sequence back is disabled
    EXPECT_EQ(app.setupMode, "hair");
    EXPECT_EQ(app.profileStatusTxt->text(), status);
    // With the tenth of a second already spent, this reaches 4.1 seconds after the hair commit,
    // just past the opening of the menu.
    f.advance(4);
    EXPECT_TRUE(app.isMainMenuOn);
    EXPECT_FALSE(app.setupModeIsOn);
}

// A repeated commit restarts the closing sequence; only the last one opens the main menu.
// The scene's confirmation covers the hair step, so the commit is run as a tap would.
TEST(Wizard, ASecondHairCommitDuringTheClosingOpensTheMainMenuOnce) {
    // One repeat falls before the status text changes and one after it, so in the second case the
    // text must return from complete to saving.
    for (double secondAt : {1.0, 3.0}) {
        SCOPED_TRACE(secondAt);
        FirstRunWizard f;
        makeupApp_proto& app = f.app();
        chooseAll(f);
        f.advance(secondAt);
        app.onClickHandler();
        EXPECT_EQ(app.profileStatusTxt->text(), "Saving Profile Data");
        // The repeat reports all three events again, hence twice three.
        EXPECT_EQ(f.pageViews().size(), 6u);
        // Counted from the second commit. With the repeat at 1.0 this is 4.9 seconds after the
        // first, when a first sequence left running would already have opened the menu.
        f.advance(3.9);
        EXPECT_FALSE(app.isMainMenuOn);
        f.advance(0.2);
        EXPECT_TRUE(app.isMainMenuOn);
        EXPECT_EQ(f.storedProfile()->text("profileType"), "35");
    }
}

// A tap counts only on a settled screen: the second tap of a double tap on Next lands on
// the next step while it fades in and commits nothing, and neither does a tap on a step
// still fading in. The store ends with what was on screen when chosen.
TEST(Wizard, ATapOnAStepStillFadingInCommitsNothing) {
    struct Case {
        const char* what;
        const char* firstNext;   // a button of the step tapped, then tapped again at its place
        double after;            // seconds from the wizard's start tap to the first tap
        const char* stepAfter;   // the step open once settled
    };
    // With 1.0 the first tap meets a settled skin step and commits it, and the second meets the
    // fading eyes step. With 0.3 the taps land 0.3 and 0.38 seconds after the start, both within
    // the skin step's fade.
    const Case cases[] = {
        {"a double tap on the skin step's Next", kSkinNext, 1.0, "eyes"},
        {"a tap on the skin step as it fades in", kSkinNext, 0.3, "skin"},
        {"a double tap on the tap area under every step", kTapArea, 1.0, "eyes"},
        {"a tap on the tap area as the skin step fades in", kTapArea, 0.3, "skin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain fixture is used because FirstRunWizard already waits a full second after the
        // start button, too long for the 0.3 cases.
        AppFixture f;
        f.launch();
        tapAndWait(f, kStart, c.after);
        // The place is worked out before the first tap, so the second press hits the same point
        // even though another step has opened there.
        const Rect b = f.element(c.firstNext).sceneBounds();
        const double x = b.x + b.width / 2, y = b.y + b.height / 2;
        for (int tap = 0; tap < 2; ++tap) {
            f.scene().press(x, y);
            f.scene().release(x, y);
            f.advance(0.08);
        }
        f.advance(1);
        EXPECT_EQ(f.app().setupMode, c.stepAfter);
        EXPECT_EQ(f.app().eid, std::nullopt) << "the eyes step was never seen settled";
    }
}

// Through the whole wizard by double taps on every Next: each step is committed once,
// with the value shown.
TEST(Wizard, DoubleTapsOnEveryNextCommitEachStepOnceWithTheValueShown) {
    FirstRunWizard f;
    // One forward tap per step makes every shown value the second. A second tap that wrongly
    // committed the newly opened step would record 1 there instead of 2.
    for (const char* next : {kSkinNext, kEyesNext, kHairNext}) {
        forward(f, 1);
        const Rect b = f.element(next).sceneBounds();
        for (int tap = 0; tap < 2; ++tap) {
            f.scene().press(b.x + b.width / 2, b.y + b.height / 2);
            f.scene().release(b.x + b.width / 2, b.y + b.height / 2);
            f.advance(0.08);
        }
        f.advance(0.5);
    }
    EXPECT_EQ(f.app().fid, 2);
    EXPECT_EQ(f.app().eid, 2);
    EXPECT_EQ(f.app().hid, 2);
    f.advance(5);
    EXPECT_EQ(f.storedProfile()->text("eid"), "2");
    EXPECT_EQ(f.storedProfile()->text("hid"), "2");
}

TEST(Wizard, AFirstRunLeftByBackStoresNothing) {
    FirstRunWizard f;
    makeupApp_proto& app = f.app();
    tapAndWait(f, kSkinNext, 0.1);
    ASSERT_TRUE(app.isBackButtonEnabled);
    // On a first run, Back in the eyes step closes the wizard and opens the main menu, unlike in a
    // wizard opened from the setup button, where it returns to the skin step.
    tapAndWait(f, kTopBack, 0.6);
    EXPECT_FALSE(app.setupMc->visible());
    EXPECT_TRUE(app.isMainMenuOn);
    EXPECT_EQ(app.masterMenu->x(), 0);
    EXPECT_FALSE(app.isBackButtonEnabled);
    EXPECT_EQ(app.fid, 1) << "the committed code stays for this run";
    EXPECT_FALSE(app.profileType.has_value());
    // No value at all, rather than false: the flag was not written, which is why the next launch
    // is a first run again.
    EXPECT_EQ(f.storedProfile()->boolean("profileComplete"), std::nullopt);

    f.restart();
    f.launch();
    EXPECT_TRUE(f.app().firstRun);
    EXPECT_TRUE(f.app().setupMc->visible());
}

TEST(Wizard, APassThatStopsBeforeItsEndKeepsTheStoredProfile) {
    SetupButtonWizard f;
    forward(f, 2);
    tapAndWait(f, kSkinNext, 0.1);
    tapAndWait(f, kEyesNext, 0.1);
    // The restart comes before any hair commit. The third skin was chosen in this pass, so a
    // stored fid of 2 shows that the old profile was not partly overwritten.
    f.restart();
    f.launch();
    EXPECT_EQ(f.app().profileType, 14);
    EXPECT_EQ(f.storedProfile()->text("fid"), "2");
}

// A data directory under a plain file cannot be written, not even by root.
TEST(Wizard, AFailedSaveSaysSoAndStillEndsOnTheMainMenu) {
    // Declared before the wizard so that the directory outlives it.
    test::TempDir dir;
    QFile blocker(QString::fromStdString(dir.file("blocker")));
    // Opening for writing creates the file. The test stops if that fails, because without the
    // blocker the data directory might be created normally.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppOptions options;
    options.dataDir = dir.file("blocker") + "/data";
    FirstRunWizard f(options);
    makeupApp_proto& app = f.app();
    chooseAll(f);
    // The outcome of the save is known at the commit, but the text reports it only when the saving
    // message ends.
    EXPECT_TRUE(app.profileSaveFailed);
    f.advance(2.6);
    EXPECT_EQ(app.profileStatusTxt->text(), "Profile could not be saved");
    f.advance(1.5);
    EXPECT_TRUE(app.isMainMenuOn);
    // The chosen type still holds in memory for this run; the restart below shows that none of it
    // was stored.
    EXPECT_EQ(app.profileType, 35);
    EXPECT_EQ(f.pageViews(), kEventsFor35);

    f.restart();
    f.launch();
    EXPECT_TRUE(f.app().firstRun);
}

TEST(Wizard, SwipesMoveTheCarouselOnlyInTheSetupMode) {
    {
        SetupButtonWizard f;
        // +1 acts as the back arrow and -1 as the forward arrow, with the same stops at the ends.
        f.input().swipe(+1);  // back arrow disabled at the first value
        EXPECT_EQ(f.app().currentNavSetupTxt, "fair");
        f.input().swipe(-1);
        EXPECT_EQ(f.app().currentNavSetupTxt, "medium");
        // The value's name changes at once, but the strip needs time to slide.
        f.advance(0.5);
        EXPECT_EQ(f.app().skinImageSlider->x(), -480);
        f.input().swipe(+1);
        EXPECT_EQ(f.app().currentNavSetupTxt, "fair");
    }
    {
        FirstRunWizard f;
        // A forward swipe is the telling one here, since at the first value a backward swipe would
        // change nothing in either wizard.
        f.input().swipe(-1);
        EXPECT_EQ(f.app().currentNavSetupTxt, "fair");
    }
}

}  // namespace
}  // namespace lumesca
