// The pro tips and make-up kit browsers walked by taps and back presses.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/app_fixture.h"

namespace lumesca {
namespace {

using test::AppFixture;
using test::AppOptions;
using P = makeupApp_proto;

// Seconds let pass after a tap before a test looks at the screen. The checks expect pages exactly
// at rest, at x 0, 480 or -480, so this must not be shorter than the slides they wait for, or they
// would read a position on the way.
constexpr double kSlide = 0.5;
constexpr const char* kTopBack = "app/navBar/back";
constexpr const char* kTipsButton = "app/appMainMenuMC/tipsMainMenuButton";
constexpr const char* kKitButton = "app/appMainMenuMC/kitMainMenuButton";

// Calls `probe` at every page view, so a test can see what had happened by then.
class ProbeAnalytics : public Analytics {
public:
    // May stay empty: the tracker tests it before each call, so page views that come before a test
    // sets it pass without effect.
    std::function<void(const std::string&)> probe;
    // The tracker holds a reference to its owner, not a copy of the probe. A probe set after the
    // tracker was created is therefore still called, and in return the owner must outlive every
    // tracker it hands out.
    std::unique_ptr<AnalyticsTracker> createTracker(const std::string&) override {
        struct Tracker : AnalyticsTracker {
            explicit Tracker(ProbeAnalytics& owner) : owner(owner) {}
            void trackPageView(const std::string& path) override {
                if (owner.probe) owner.probe(path);
            }
            ProbeAnalytics& owner;
        };
        return std::make_unique<Tracker>(*this);
    }
};

// A returning user on the main menu.
struct Guides : AppFixture {
    // The profile has to be stored before launch(), since a profile stored afterwards would not be
    // there for the start of the app.
    explicit Guides(AppOptions options = {}) : AppFixture(std::move(options)) {
        storeProfile(20, 2, 2, 3);
        launch();
    }
    void tapAndSlide(const std::string& path) {
        tap(path);
        advance(kSlide);
    }
    // Goes through the same nav bar button in either section; the tests read tipMode or kitMode
    // afterwards to learn which level the press led to.
    void back() {
        tap(kTopBack);
        advance(kSlide);
    }
    std::string label() const { return app().mainBackButtonText->text(); }
    std::string title() const { return app().titleTxt->text(); }
};

// Gives the full path as it is recorded: "ACTION - Tips Eyes - Pressed" becomes "Lumesca  //ACTION
// - Tips Eyes - Pressed". Paths are compared as whole strings, so the two spaces before the
// slashes count.
std::string view(const std::string& event) { return "Lumesca  //" + event; }

// Goes two levels down and comes back one level per press: from the topic to "eyes", from there to
// the tips menu, and from there to the main menu.
TEST(ProTips, EyesThenEyeShadowThenBackThreeTimes) {
    Guides f;
    makeupApp_proto& app = f.app();
    f.tapAndSlide(kTipsButton);
    // tipMode is an optional that stays empty on the first visit until a category is opened. A
    // later visit starts with "tipMenu" instead.
    EXPECT_EQ(app.tipMode, std::nullopt) << "entering the section sets no page";
    EXPECT_EQ(app.tipMenuMC->x(), 0);
    EXPECT_EQ(app.masterMenu->x(), -480);
    // currentMC still names the main menu even though it has slid out to x -480.
    EXPECT_EQ(app.currentMC, app.masterMenu);
    EXPECT_EQ(f.title(), "MakeUp Tips");

    f.tapAndSlide("app/tipsMenuMC/tipsMenu/tipsEyesButton");
    EXPECT_EQ(app.tipMode, "eyes");
    f.tapAndSlide("app/tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeShadowButton");
    EXPECT_EQ(app.tipMode, "eye shadow");
    EXPECT_EQ(f.label(), "MENU");

    struct Step {
        const char* tipMode;
        const char* label;
    };
    // The section stays on through both of these presses; only the level changes. The label reads
    // MENU on a category and turns to BACK once the tips menu is reached.
    for (const Step& s : {Step{"eyes", "MENU"}, Step{"tipMenu", "BACK"}}) {
        f.back();
        EXPECT_EQ(app.tipMode, s.tipMode);
        EXPECT_EQ(f.label(), s.label);
        EXPECT_EQ(f.title(), "MakeUp Tips");
        EXPECT_TRUE(app.isTipMenuOn);
    }
    EXPECT_EQ(app.tipMenu->x(), 0);
    EXPECT_EQ(app.tipsEyesMC->x(), 480);

    f.back();
    // The last back leaves the section without touching tipMode, so it keeps the value of the
    // press before.
    EXPECT_EQ(app.tipMode, "tipMenu");
    EXPECT_TRUE(app.isMainMenuOn);
    EXPECT_EQ(f.title(), "Main Menu");
    EXPECT_EQ(app.masterMenu->x(), 0);
    // Three forward taps give three entries, and the three back presses add none.
    EXPECT_EQ(f.pageViews(), (std::vector<std::string>{view("ACTION - Tips Menu Button - Pressed"),
                                                       view("ACTION - Tips Eyes - Pressed"),
                                                       view("ACTION - Tips Eye Shadow - Pressed")}));
}

TEST(ProTips, EveryTopicOpensFromItsCategoryAndBackReturnsToItsMenu) {
    struct Category {
        const char* button;
        const char* page;
        const char* menu;
        const char* mode;
        const char* event;
        // All four entries are plain strings read by position in the loop below, so a row with two
        // of them swapped still compiles and fails only when run.
        std::vector<std::array<const char*, 4>> topics;  // button, page, tipMode, event
    };
    const std::vector<Category> categories{
        {"tipsEyesButton", "tipsEyes", "proTipsEyesMenu", "eyes", "ACTION - Tips Eyes - Pressed",
         {{"eyeShadowButton", "tipsEyeShadowMC", "eye shadow", "ACTION - Tips Eye Shadow - Pressed"},
          {"eyeBrowButton", "tipsEyeBrowMC", "eye brows", "ACTION - Tips Eyebrows - Pressed"},
          {"eyeLinerButton", "tipEyeLinerMC", "eye liner", "ACTION - Tips Eyeliner - Pressed"}}},
        {"tipsFaceButton", "tipsFace", "tipsFaceMenuMC", "face", "ACTION - Tips Face - Pressed",
         {{"tipsBlushButton", "tipsBlushMC", "blush", "ACTION - Tips Face Blush - Pressed"},
          {"tipsFoundationButton", "tipsFoundationMC", "foundation", "ACTION - Tips Face Foundation - Pressed"},
          {"tipsConcealerButton", "tipsConcealerMC", "concealer", "ACTION - Tips Face Concealer - Pressed"}}},
        {"tipLipsButton", "tipsLips", "lipsMenu", "lips", "ACTION - Tips Lips - Pressed",
         {{"tipsLipsLinerButton", "tipLipsLinerMC", "lip liner", "ACTION - Tips Lip Liner - Pressed"},
          {"tipsLipsLipstickButton", "tipsLipsLipstickMC", "lipstick", "ACTION - Tips Lips Lipstick - Pressed"}}},
    };
    Guides f;
    f.tapAndSlide(kTipsButton);
    // Grows with every forward tap and is compared as a whole at the end, which also proves that
    // no back press recorded anything.
    std::vector<std::string> expected{view("ACTION - Tips Menu Button - Pressed")};
    const std::string root = "app/tipsMenuMC/";
    // One app serves all rows, so each category must end on the tips menu again: the next row's
    // button is tapped there.
    for (const Category& c : categories) {
        SCOPED_TRACE(c.mode);
        f.tapAndSlide(root + "tipsMenu/" + c.button);
        expected.push_back(view(c.event));
        EXPECT_EQ(f.app().tipMode, c.mode);
        EXPECT_EQ(f.element(root + c.page).x(), 0);
        // Rows are told apart by address, which works because both loops refer to the same vector.
        // Just the page of the open category may be visible.
        for (const Category& other : categories)
            EXPECT_EQ(f.element(root + other.page).visible(), &other == &c) << other.page;
        const std::string menu = root + c.page + "/" + c.menu;
        for (const auto& [button, page, mode, event] : c.topics) {
            SCOPED_TRACE(mode);
            f.tapAndSlide(menu + "/" + button);
            expected.push_back(view(event));
            EXPECT_EQ(f.app().tipMode, mode);
            EXPECT_EQ(f.element(root + c.page + "/" + page).x(), 0);
            // Page and topic menu move together: the page comes from 480 to 0 as the menu goes
            // from 0 to -480, and back reverses both.
            EXPECT_EQ(f.element(menu).x(), -480);
            f.back();
            EXPECT_EQ(f.app().tipMode, c.mode);
            EXPECT_EQ(f.element(root + c.page + "/" + page).x(), 480);
            EXPECT_EQ(f.element(menu).x(), 0);
        }
        f.back();
        EXPECT_EQ(f.app().tipMode, "tipMenu");
    }
    EXPECT_EQ(f.pageViews(), expected);
}

// With tipMode still unset there is no inner level to return to, so a single press must leave the
// section.
TEST(ProTips, BackOnTheFirstOpeningGoesStraightToTheMainMenu) {
    Guides f;
    f.tapAndSlide(kTipsButton);
    f.back();
    EXPECT_TRUE(f.app().isMainMenuOn);
    EXPECT_EQ(f.app().masterMenu->x(), 0);
}

// Left on a page by the Menu key, the section opens on its menu the next time: one back
// per level, and no page of the earlier visit over the menu.
TEST(ProTips, ACategoryLeftOpenOnAnEarlierVisitIsClosedOnTheNext) {
    Guides f;
    f.tapAndSlide(kTipsButton);
    f.tapAndSlide("app/tipsMenuMC/tipsMenu/tipsEyesButton");
    f.tapAndSlide("app/tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeShadowButton");
    // Leaves the section from the eye shadow topic without walking back through its levels, so the
    // next opening has to put those pages away.
    f.input().press(DeviceKey::Menu);
    f.tapAndSlide(kTipsButton);
    EXPECT_EQ(f.app().tipMode, "tipMenu");
    EXPECT_FALSE(f.app().tipsEyesMC->visible());
    EXPECT_EQ(f.app().tipMenu->x(), 0);

    f.tapAndSlide("app/tipsMenuMC/tipsMenu/tipsEyesButton");
    EXPECT_EQ(f.app().proTipsEyesMenu->x(), 0) << "the category opens on its topic menu";
    EXPECT_FALSE(f.app().proTipsEyeShadowMC->visible());
    // Two presses suffice: from "eyes" to the tips menu, then to the main menu. A topic still
    // counted as open would use up one of them and leave the app short of the main menu.
    f.back();
    f.back();
    EXPECT_TRUE(f.app().isMainMenuOn);
}

// The tips button records before the section opens, the kit button after it has begun
// to slide in, a category after its own steps.
TEST(Guides, EventsAreRecordedAtTheirPlaceInTheSteps) {
    // Declared before the fixture, so it is destroyed after the fixture whose options point to it.
    ProbeAnalytics probe;
    AppOptions options;
    options.analyticsForward = &probe;
    Guides f(options);
    std::vector<std::string> seen;
    // Set only once the fixture exists, because it reads the app through it. Each entry is the
    // path followed by the section flags and tipMode as they stand at that moment, so the order of
    // steps shows up in the text.
    probe.probe = [&](const std::string& path) {
        const makeupApp_proto& app = f.app();
        seen.push_back(path + (app.isTipMenuOn ? " tips" : "") + (app.isKitMenuOn ? " kit" : "") +
                       (app.tipMode ? " " + *app.tipMode : ""));
    };
    f.tapAndSlide(kTipsButton);
    f.tapAndSlide("app/tipsMenuMC/tipsMenu/tipsFaceButton");
    f.input().press(DeviceKey::Menu);
    f.tapAndSlide(kKitButton);
    // The first entry has no suffix, as neither the section flag nor tipMode was set yet. In the
    // last one " kit" shows the section already on, while "face" is what tipMode still holds from
    // the tips visit: the Menu key did not clear it.
    EXPECT_EQ(seen, (std::vector<std::string>{view("ACTION - Tips Menu Button - Pressed"),
                                              view("ACTION - Tips Face - Pressed tips face"),
                                              view("ACTION - Show Kit Menu - Pressed kit face")}));
}

// Unlike the tips section, the return from a notes page leaves the page's title in place, and the
// checks after the first back pin that down.
TEST(Kit, BrushesThenBackTwice) {
    Guides f;
    makeupApp_proto& app = f.app();
    f.tapAndSlide(kKitButton);
    EXPECT_EQ(app.kitMode, std::nullopt);
    EXPECT_EQ(f.title(), "MakeUp Kit");
    EXPECT_EQ(f.label(), "MENU");
    EXPECT_EQ(app.makeupKitMC->x(), 0);
    EXPECT_EQ(app.masterMenu->x(), -480);

    f.tapAndSlide("app/makeupKitMC/kitMenuMC/brushes");
    EXPECT_EQ(app.kitMode, "brushes");
    f.back();
    EXPECT_EQ(app.kitMode, "kitMenu");
    EXPECT_EQ(f.title(), "MakeUp Brushes") << "the return restores neither title nor label";
    EXPECT_EQ(f.label(), "BACK");
    EXPECT_EQ(app.kitMenu->x(), 0);
    EXPECT_EQ(app.brushNotesMC->x(), 480);

    f.back();
    EXPECT_TRUE(app.isMainMenuOn);
    EXPECT_EQ(f.title(), "Main Menu");
    EXPECT_EQ(app.masterMenu->x(), 0);
    EXPECT_EQ(app.makeupKitMC->x(), 480);
    // Being parked beside the scene is not enough: on the main menu the sections must also be
    // hidden.
    for (Element* e : {app.makeupKitMC, app.tipMenuMC, app.masterLookMenu}) EXPECT_FALSE(e->visible());
}

TEST(Kit, EachNotesPageSlidesItsOwnPageAndRecordsItsEvents) {
    struct Page {
        const char* button;
        // A pointer to member, because the table is built before the app exists; it is resolved
        // against the app inside the loop.
        Element* makeupApp_proto::*notes;
        const char* mode;
        const char* title;
        // In the order they are recorded. Prep gives one event per tap, the other three pages give
        // two.
        std::vector<std::string> events;
    };
    const std::vector<Page> pages{
        {"prep", &P::prepNotesMC, "prep", "Prep Notes", {view("ACTION - Kit Prep Button - Pressed")}},
        {"brushes", &P::brushNotesMC, "brushes", "MakeUp Brushes",
         {view("ACTION - Show Kit Brushes"), view("ACTION - Kit Brushes Button - Pressed")}},
        {"sponges", &P::spongeNotesMC, "sponges", "MakeUp Sponges",
         {view("ACTION - Show Kit Sponges"), view("ACTION - Kit Sponges Button - Pressed")}},
        {"pencils", &P::pencilNotesMC, "pencils", "MakeUp Pencils",
         {view("ACTION - Show Kit Pencils"), view("ACTION - Kit Pencils Button - Pressed")}},
    };
    Guides f;
    makeupApp_proto& app = f.app();
    f.tapAndSlide(kKitButton);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.mode);
        // The positions of the other pages are noted and compared rather than given as numbers.
        // Both loops skip the same row, so the two lists match entry by entry.
        std::vector<double> othersBefore;
        for (const Page& other : pages)
            if (&other != &page) othersBefore.push_back((app.*other.notes)->x());
        // The list of page views keeps growing through the test, so its length before the tap
        // marks where this page's own events begin.
        const std::size_t viewsBefore = f.pageViews().size();

        f.tapAndSlide(std::string("app/makeupKitMC/kitMenuMC/") + page.button);
        EXPECT_EQ(app.kitMode, page.mode);
        EXPECT_EQ(f.title(), page.title);
        EXPECT_EQ((app.*page.notes)->x(), 0);
        EXPECT_TRUE((app.*page.notes)->visible());
        EXPECT_EQ(app.kitMenu->x(), -480);
        std::vector<double> othersAfter;
        for (const Page& other : pages)
            if (&other != &page) othersAfter.push_back((app.*other.notes)->x());
        EXPECT_EQ(othersAfter, othersBefore) << "only its own page moves";
        EXPECT_EQ(std::vector<std::string>(f.pageViews().begin() + static_cast<long>(viewsBefore), f.pageViews().end()),
                  page.events);
        // Brings the kit menu back to x 0, where the next row's button is tapped.
        f.back();
        EXPECT_EQ((app.*page.notes)->x(), 480);
    }
}

TEST(Kit, BackOnTheFirstOpeningGoesStraightToTheMainMenu) {
    Guides f;
    f.tapAndSlide(kKitButton);
    f.back();
    EXPECT_TRUE(f.app().isMainMenuOn);
    // Entering the kit and leaving it from its menu both leave kitMode unset.
    EXPECT_EQ(f.app().kitMode, std::nullopt);
}

TEST(Kit, ANotesPageLeftOpenOnAnEarlierVisitIsClosedOnTheNext) {
    Guides f;
    f.tapAndSlide(kKitButton);
    f.tapAndSlide("app/makeupKitMC/kitMenuMC/prep");
    f.input().press(DeviceKey::Menu);
    f.tapAndSlide(kKitButton);
    EXPECT_EQ(f.app().kitMode, "kitMenu");
    EXPECT_FALSE(f.app().prepNotesMC->visible());
    // Asks what a tap in the middle of the screen would reach, since a page left over the menu
    // would be hit in its place. The rfind with position 0 is a prefix test, so the menu itself or
    // anything inside it passes.
    const Element* hit = f.scene().hitTest(240, 400);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->path().rfind("app/makeupKitMC/kitMenuMC", 0) == 0) << "covered by " << hit->path();
    f.back();
    EXPECT_TRUE(f.app().isMainMenuOn);
}

// The Menu key puts the main menu over whatever is open and leaves it there: a section
// opened from the menu then puts it away, and no slide of an earlier screen still under way
// closes the section later.
TEST(Guides, ASectionOpenedOverWhatTheMenuKeyLeftShowsAlone) {
    struct Case {
        const char* what;
        std::vector<const char*> before;  // taps, each followed by a slide's time
        double beforeMenuKey;             // then this long before the Menu key
        const char* section;
        // A pointer to member, since every case starts an app of its own.
        Element* P::*leftOver;
    };
    const Case cases[] = {
        {"a palette, then the tips", {"app/appMainMenuMC/lookMainMenuButton", "app/lookMenu/lookButton1"}, 1, kTipsButton,
         &P::makeupColors},
        {"the wizard, then the kit", {"app/navBar/setup", "app/setupScreens/beginSetupMC/setupStartButton"}, 1,
         kKitButton, &P::setupMc},
        {"the kit left by back, then the tips while it slides out", {kKitButton, kTopBack}, 0, kTipsButton,
         &P::tipMenuMC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Guides f;
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            f.tap(c.before[i]);
            // Every tap but the last gets a full second. In the third case the kit opens for a
            // second, back is tapped, and 0 seconds later the Menu key arrives while the kit is
            // still sliding out.
            f.advance(i + 1 < c.before.size() ? 1.0 : c.beforeMenuKey);
        }
        f.input().press(DeviceKey::Menu);
        f.tapAndSlide(c.section);
        // Gives slides begun before the section opened time to end, since it is at their end that
        // they could close something.
        f.advance(1);
        Element& leftOver = *(f.app().*c.leftOver);
        // In the third case the element is the opened section itself, so the expectation turns
        // round: it must still be visible.
        if (c.leftOver == &P::tipMenuMC) {
            EXPECT_TRUE(leftOver.visible()) << "the tips section was closed after it opened";
        } else {
            EXPECT_FALSE(leftOver.visible()) << leftOver.path() << " is left open under the section";
        }
    }
}

TEST(Guides, OpeningTheWizardClosesBothSections) {
    Guides f;
    f.tapAndSlide(kTipsButton);
    f.tapAndSlide("app/tipsMenuMC/tipsMenu/tipLipsButton");
    f.tapAndSlide("app/navBar/setup");
    // The wizard writes "tips menu" and "kit menu", not the "tipMenu" and "kitMenu" that a back
    // press sets. It writes kitMode too, although the kit was not opened here.
    EXPECT_EQ(f.app().tipMode, "tips menu");
    EXPECT_EQ(f.app().kitMode, "kit menu");
    EXPECT_FALSE(f.app().tipMenuMC->visible());
    EXPECT_FALSE(f.app().makeupKitMC->visible());
}

}  // namespace
}  // namespace lumesca
