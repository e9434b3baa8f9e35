// The window with the keyboard alone and as Qt's accessibility framework hears it: Tab's
// order, presses that take the taps' road, Escape as Back, keys that do nothing during the
// splash, and the focus ring only after a key and where it can be seen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <string>
#include <vector>

#include "platform/qt/scene/element_impl.h"
#include "platform/qt/render/scene_access.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/qt/shell/window.h"
#include "tests/support/app_fixture.h"
#include "tests/support/contrast.h"

namespace lumesca {
namespace {

using test::AppFixture;
using test::AppOptions;

AppOptions desktop() {
    AppOptions o;
    o.architecture = "x86_64";
    return o;
}

// The real controller in a real (offscreen) window; its virtual clock moves by advance().
struct KeyboardApp {
    explicit KeyboardApp(AppOptions options = desktop()) : f(std::move(options)), window(f.scene(), input) {
        window.resize(480, 800);
        window.show();
    }
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&window, static_cast<Qt::Key>(qtKey), mods);
        settle(0.1);
    }
    // Moves the clock on and lets the window hear of what changed.
    void settle(double seconds = 1.5) {
        f.advance(seconds);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    std::string focusedName() {
        const AccessNode* n = window.access().nodeOf(window.access().focused());
        return n == nullptr ? "" : n->name;
    }
    bool ringShown() const { return f.scene().impl().focusRingShown; }

    AppFixture f;
    WindowInput input;
    PhoneWindow window;
};

void storedProfileLaunch(KeyboardApp& k) {
    k.f.storeProfile(1, 1, 1, 1);
    k.f.launch();
    k.settle();
}

TEST(AccessKeyboard, TabAndShiftTabGoThroughTheShownControlsInReadingOrderAndRoundAgain) {
    KeyboardApp k;
    storedProfileLaunch(k);
    // The main menu opens with the focus on its first control; the disabled back button is passed over.
    EXPECT_EQ(k.focusedName(), "Looks");
    EXPECT_FALSE(k.ringShown());
    const std::vector<std::string> order{"Looks", "Pro tips", "Make-up kit", "Profile", "Looks"};
    k.key(Qt::Key_Tab);  // the first key shows where the focus is
    EXPECT_TRUE(k.ringShown());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(k.focusedName(), order[i]) << i;
        if (i + 1 < order.size()) k.key(Qt::Key_Tab);
    }
    k.key(Qt::Key_Backtab);
    EXPECT_EQ(k.focusedName(), "Profile");
}

// Enter, Space and a tap make the same calls: the same fields, the same page views.
TEST(AccessKeyboard, EnterAndSpacePressAsATapDoes) {
    AppFixture tapped(desktop());
    tapped.storeProfile(1, 1, 1, 1);
    tapped.launch();
    tapped.tap("app/appMainMenuMC/lookMainMenuButton");
    tapped.advance(1.5);
    tapped.tap("app/lookMenu/lookButton2");
    tapped.advance(1.5);
    for (int pressKey : {Qt::Key_Return, Qt::Key_Space}) {
        KeyboardApp k;
        storedProfileLaunch(k);
        k.key(pressKey);  // Looks, focused as the menu opened
        k.settle();
        k.key(Qt::Key_Tab);
        k.key(Qt::Key_Tab);
        ASSERT_EQ(k.focusedName(), "Glamour look");
        k.key(pressKey);
        k.settle();
        EXPECT_EQ(k.f.app().fieldValues(), tapped.app().fieldValues()) << pressKey;
        EXPECT_EQ(k.f.pageViews(), tapped.pageViews()) << pressKey;
    }
}

TEST(AccessKeyboard, EscapeIsTheBackButtonAndOnlyWhileItWorks) {
    KeyboardApp k;
    storedProfileLaunch(k);
    const FieldList onMenu = k.f.app().fieldValues();
    k.key(Qt::Key_Escape);  // the back button is disabled on the main menu
    k.settle();
    EXPECT_EQ(k.f.app().fieldValues(), onMenu);
    k.key(Qt::Key_Return);
    k.settle();
    EXPECT_TRUE(k.f.app().isLookMenuOn);
    k.key(Qt::Key_Escape);
    k.settle();
    EXPECT_TRUE(k.f.app().isMainMenuOn);
    EXPECT_EQ(k.focusedName(), "Looks");
}

TEST(AccessKeyboard, KeysDuringTheSplashDoNothing) {
    KeyboardApp k;
    k.f.storeProfile(1, 1, 1, 1);
    k.f.start();
    k.settle(0.5);
    const FieldList before = k.f.app().fieldValues();
    for (int key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape, Qt::Key_Right, Qt::Key_Left}) k.key(key);
    EXPECT_EQ(k.f.app().fieldValues(), before);
    EXPECT_TRUE(k.f.pageViews().empty());
    EXPECT_FALSE(k.ringShown());
}

TEST(AccessKeyboard, LeftAndRightChangeTheWizardsChoice) {
    KeyboardApp k;
    k.f.launch();
    k.settle();
    k.key(Qt::Key_Return);  // Start
    k.settle();
    k.key(Qt::Key_Right);
    k.settle(1);
    EXPECT_EQ(k.f.app().currentNavSetupTxt, "medium");
    k.key(Qt::Key_Right);
    k.key(Qt::Key_Right);  // past the last value: nothing
    k.settle(1);
    EXPECT_EQ(k.f.app().currentNavSetupTxt, "dark");
    k.key(Qt::Key_Left);
    k.settle(1);
    EXPECT_EQ(k.f.app().currentNavSetupTxt, "medium");
}

// A phone's device keys come first: Enter there sends the share form, as it always did.
TEST(AccessKeyboard, ADevicesKeysKeepTheirMeaning) {
    KeyboardApp k;
    int enters = 0;
    k.input.setKeyHandler([&](DeviceKey key) {
        enters += key == DeviceKey::Enter;
        return KeyResponse{key == DeviceKey::Enter, false};
    });
    storedProfileLaunch(k);
    k.key(Qt::Key_Return);
    k.settle();
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(k.f.app().isMainMenuOn);  // Looks was not pressed
}

TEST(AccessKeyboard, APointerPressPutsTheRingAwayUntilTheNextKey) {
    KeyboardApp k;
    storedProfileLaunch(k);
    k.key(Qt::Key_Tab);
    ASSERT_TRUE(k.ringShown());
    QTest::mouseClick(k.window.viewport(), Qt::LeftButton, {}, QPoint(5, 790));
    EXPECT_FALSE(k.ringShown());
    k.key(Qt::Key_Tab);
    EXPECT_TRUE(k.ringShown());
}



// A tap into the address field gives it the typing and the reader's focus; taps while its
// screen still slides in reach nothing, so the focus the arrival moves cannot take it back.
TEST(AccessKeyboard, ATapIntoTheAddressFieldTakesTheTypingAndTheFocus) {
    KeyboardApp k;
    storedProfileLaunch(k);
    for (const char* path : {"app/appMainMenuMC/lookMainMenuButton", "app/lookMenu/lookButton1"}) {
        k.f.tap(path);
        k.settle();
    }
    k.f.tap("app/makeupPalete/shareBttn");
    k.settle(0.4);
    k.f.tap("app/shareMC/emailAddress");
    EXPECT_EQ(graphicsSceneOf(k.f.scene()).focusItem(), nullptr);
    k.settle();
    k.f.tap("app/shareMC/emailAddress");
    k.settle();
    EXPECT_EQ(k.focusedName(), "Email address");
    EXPECT_NE(graphicsSceneOf(k.f.scene()).focusItem(), nullptr);
}

// Once the address field has had the typing, Tab still goes through the controls on the
// screen the form leaves for, whether a send closed it or Escape did.
TEST(AccessKeyboard, TabStillMovesOnceTheShareFormIsLeft) {
    const std::vector<std::pair<const char*, std::vector<int>>> leaving{
        {"sent", {Qt::Key_Tab, Qt::Key_Return}},
        {"escaped", {Qt::Key_Escape}},
    };
    for (const auto& [how, keys] : leaving) {
        SCOPED_TRACE(how);
        KeyboardApp k;
        storedProfileLaunch(k);
        for (const char* path : {"app/appMainMenuMC/lookMainMenuButton", "app/lookMenu/lookButton1"}) {
            k.f.tap(path);
            k.settle();
        }
        k.key(Qt::Key_Tab);  // shows the ring
        for (int i = 0; i < 3; ++i) k.key(Qt::Key_Backtab);
        ASSERT_EQ(k.focusedName(), "Share by e-mail");
        k.key(Qt::Key_Return);
        k.settle();
        ASSERT_EQ(k.focusedName(), "Email address");
        for (int key : keys) k.key(key);
        k.settle(3);
        ASSERT_EQ(k.f.app().looksMode, "palette");
        EXPECT_EQ(k.focusedName(), "Share by e-mail");
        k.key(Qt::Key_Backtab);
        EXPECT_EQ(k.focusedName(), "Tips for this look");
    }
}

// Back through the pro tips and the kit guide by keys alone: each page it comes back to
// holds the focus, on the control it was left from.
TEST(AccessKeyboard, EscapeBackThroughTheGuidesGivesEachPageItsFocusBack) {
    const std::vector<std::vector<std::string>> walks{
        {"Pro tips", "Eyes", "Eye shadow"},
        {"Make-up kit", "Prep"},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.front());
        KeyboardApp k;
        storedProfileLaunch(k);
        k.key(Qt::Key_Tab);  // shows the ring
        for (int i = 0; i < 5 && k.focusedName() != walk.front(); ++i) k.key(Qt::Key_Tab);
        ASSERT_EQ(k.focusedName(), walk.front());
        for (std::size_t i = 0; i < walk.size(); ++i) {
            k.key(Qt::Key_Return);
            k.settle();
            if (i + 1 < walk.size()) {
                ASSERT_EQ(k.focusedName(), walk[i + 1]);
            }
        }
        for (auto back = walk.rbegin(); back != walk.rend(); ++back) {
            k.key(Qt::Key_Escape);
            k.settle();
            EXPECT_EQ(k.focusedName(), *back);
        }
    }
}

// The back button says where it goes: to the main menu only from a menu the main menu
// opened, one step up from the pages under it (which keep the menu's "MENU" on show).
TEST(AccessKeyboard, TheBackButtonIsNamedAfterWhereItGoes) {
    struct Case {
        std::vector<const char*> taps;
        const char* name;
    };
    const std::vector<Case> cases{
        {{"app/appMainMenuMC/lookMainMenuButton"}, "Back to the main menu"},
        {{"app/appMainMenuMC/lookMainMenuButton", "app/lookMenu/lookButton1"}, "Back"},
        {{"app/appMainMenuMC/lookMainMenuButton", "app/lookMenu/lookButton1", "app/makeupPalete/looksTipsButton"},
         "Back"},
        {{"app/appMainMenuMC/tipsMainMenuButton"}, "Back to the main menu"},
        {{"app/appMainMenuMC/tipsMainMenuButton", "app/tipsMenuMC/tipsMenu/tipsEyesButton"}, "Back"},
        {{"app/appMainMenuMC/tipsMainMenuButton", "app/tipsMenuMC/tipsMenu/tipsEyesButton",
          "app/tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeShadowButton"},
         "Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps.back());
        KeyboardApp k;
        storedProfileLaunch(k);
        for (const char* path : c.taps) {
            k.f.tap(path);
            k.settle();
        }
        EXPECT_EQ(k.f.app().mainBackButton->label(), c.name);
    }
    KeyboardApp k;  // and once back on the look menu
    storedProfileLaunch(k);
    for (const char* path : {"app/appMainMenuMC/lookMainMenuButton", "app/lookMenu/lookButton1"}) {
        k.f.tap(path);
        k.settle();
    }
    k.key(Qt::Key_Escape);
    k.settle();
    EXPECT_EQ(k.f.app().mainBackButton->label(), "Back to the main menu");
}

// Around every control of the main menu and the palette (light cards, rose and outlined
// buttons, the rose top bar), the ring stands out at 3:1 from what it is drawn over: next to
// each of its pixels (within 3) is one that does, whichever of its two tones that is.
int ringPixelsThatDoNotStandOut(const QImage& under, const QImage& ringed) {
    constexpr int kNear = 3;
    int poor = 0;
    for (int y = 0; y < under.height(); ++y) {
        for (int x = 0; x < under.width(); ++x) {
            if (ringed.pixel(x, y) == under.pixel(x, y)) continue;
            double best = 1;
            for (int dy = -kNear; dy <= kNear; ++dy) {
                for (int dx = -kNear; dx <= kNear; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    if (!under.rect().contains(q) || ringed.pixel(q) == under.pixel(q)) continue;
                    best = std::max(best, test::contrast(ringed.pixel(q), under.pixel(q)));
                }
            }
            poor += best < 3.0;
        }
    }
    return poor;
}

TEST(AccessKeyboard, TheFocusRingStandsOutFromWhatIsAroundIt) {
    KeyboardApp k;
    storedProfileLaunch(k);
    int checked = 0;
    const auto checkAll = [&] {
        k.key(Qt::Key_Tab);
        const Element* first = k.window.access().focused();
        do {
            SceneImpl& s = k.f.scene().impl();
            s.focusRingShown = false;
            const QImage under = test::drawnFrame(k.f.scene());
            s.focusRingShown = true;
            const QImage ringed = test::drawnFrame(k.f.scene());
            EXPECT_NE(under, ringed) << k.focusedName() << ": no ring";
            EXPECT_EQ(ringPixelsThatDoNotStandOut(under, ringed), 0) << k.focusedName();
            ++checked;
            k.key(Qt::Key_Tab);
        } while (k.window.access().focused() != first);
    };
    checkAll();
    k.key(Qt::Key_Escape);
    k.f.tap("app/appMainMenuMC/lookMainMenuButton");
    k.settle();
    k.f.tap("app/lookMenu/lookButton1");
    k.settle();
    checkAll();
    EXPECT_GE(checked, 18);
}

}  // namespace
}  // namespace lumesca
