// Start-up on the compiled scene: the launch time lines, the device and analytics hooks.
#include <gtest/gtest.h>

#include <QFile>

#include <map>

#include "platform/qt/services/qt_store.h"
#include "tests/support/app_fixture.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::AppFixture;
using test::AppOptions;

// Runs the app on the fixture's virtual time, so a state can be checked at a chosen moment of the
// launch. Cases that call start() step through the time line themselves; those that call launch()
// begin with the launch behind them. A profile has to be stored before either call, because
// start-up reads it to choose between the main menu and the setup wizard. The device, analytics
// and dump cases then act on the launched app through the fixture's doubles.
constexpr double kTolerance = 1e-6;

// The splash stands alone until the launch at 3.5 s, is partly faded at 4.0 s and gone by 4.5 s.
// The top bar fades in over the same second, and its buttons follow by 5.0 s.
TEST(Launch, ReturningUserLandsOnTheMainMenuAtOnce) {
    AppFixture f;
    f.storeProfile(23, 2, 2, 4);
    f.start();
    makeupApp_proto& app = f.app();
    Element& splash = f.element("app/splash");
    EXPECT_EQ(app.app->currentFrame(), 1);

    f.advance(3.25);
    EXPECT_TRUE(splash.visible());
    EXPECT_NEAR(splash.alpha(), 1, kTolerance);
    EXPECT_FALSE(app.isMainMenuOn);

    EXPECT_TRUE(f.element("launchBackdrop").visible()) << "the app is not faded in yet";
    f.advance(0.25);  // 3.5 s: the launch
    EXPECT_NEAR(app.app->alpha(), 1, kTolerance);
    EXPECT_FALSE(f.element("launchBackdrop").visible()) << "under the app it is never seen, but keeps its pixels";
    EXPECT_TRUE(app.isMainMenuOn);
    EXPECT_EQ(app.profileType, 23);
    EXPECT_EQ(app.currentMC, app.masterMenu);
    EXPECT_EQ(app.titleTxt->text(), "Main Menu");
    // A single frame is enough to tell a menu put straight in place from one that slides: a slide
    // would still be on its way.
    f.advance(1.0 / 60);
    EXPECT_EQ(app.masterMenu->x(), 0) << "no slide without a remembered screen";
    EXPECT_TRUE(app.masterMenu->visible());
    EXPECT_TRUE(app.topNav->visible());
    EXPECT_LT(app.topNav->alpha(), 0.1);
    EXPECT_FALSE(app.userSetupBttn->visible()) << "buttons are hidden while the top bar fades in";

    // Takes back the frame spent above: 3.5 + 1/60 + 0.5 - 1/60 = 4.0 s.
    f.advance(0.5 - 1.0 / 60);  // 4.0 s
    EXPECT_GT(splash.alpha(), 0.1);
    EXPECT_LT(splash.alpha(), 0.9);

    f.advance(0.5);  // 4.5 s
    EXPECT_FALSE(splash.visible());
    EXPECT_NEAR(app.topNav->alpha(), 1, kTolerance);
    EXPECT_TRUE(app.isSetupButtonEnabled);
    EXPECT_FALSE(app.isBackButtonEnabled);

    f.advance(0.5);  // 5.0 s
    EXPECT_TRUE(app.userSetupBttn->visible());
    EXPECT_NEAR(app.userSetupBttn->alpha(), 1, kTolerance);
    EXPECT_TRUE(app.mainBackButton->visible());
    // A disabled button is drawn at a quarter of full opacity. Back is disabled here, as there is
    // no screen to return to, while setup is enabled and fully opaque.
    EXPECT_NEAR(app.mainBackButton->alpha(), 0.25, kTolerance);
}

TEST(Launch, FirstRunOpensTheWizardWithNoModeSelected) {
    AppFixture f;
    // Read before start-up, so that the later comparison shows the wizard leaves the title as the
    // scene drew it.
    const std::string drawnTitle = f.element("app/navBar/titleTxt").text();
    f.start();
    makeupApp_proto& app = f.app();
    Element& splash = f.element("app/splash");

    f.advance(3.5);
    EXPECT_TRUE(app.setupMc->visible());
    EXPECT_EQ(app.setupStage, "0");
    // A value-initialised array is false in all ten places.
    EXPECT_EQ(app.modeArray, (std::array<bool, 10>{}));
    EXPECT_FALSE(app.setupModeIsOn);
    EXPECT_EQ(app.titleTxt->text(), drawnTitle);
    EXPECT_FALSE(app.profileType.has_value());

    // On a first run the splash fades half a second later than for a returning user: still opaque
    // at 4.0 s, partly faded at 4.5 s and gone by 5.0 s.
    f.advance(0.5);  // 4.0 s: the splash has waited
    EXPECT_NEAR(splash.alpha(), 1, kTolerance);
    f.advance(0.5);
    EXPECT_GT(splash.alpha(), 0.1);
    EXPECT_FALSE(app.isSetupButtonEnabled);
    EXPECT_FALSE(app.isBackButtonEnabled);
    f.advance(0.5);  // 5.0 s
    EXPECT_FALSE(splash.visible());
    // Neither button is enabled during the first run, so both are shown dimmed.
    for (Element* button : {app.userSetupBttn, app.mainBackButton}) {
        EXPECT_TRUE(button->visible());
        EXPECT_NEAR(button->alpha(), 0.25, kTolerance);
    }
}

// Only a stored true makes a returning user.
TEST(Launch, StoredCompletionDecidesTheFirstRun) {
    // An empty optional means that nothing at all is written to the store, which is a different
    // case from a stored false.
    struct Case {
        const char* name;
        std::optional<bool> profileComplete;
        bool firstRun;
    };
    for (const Case& c : {Case{"empty store", std::nullopt, true}, Case{"stored false", false, true},
                          Case{"stored true", true, false}}) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        // Tests whether there is a value to store, not whether it is true, so the stored false
        // case writes its profile too. That case has a profile type and still counts as a first
        // run: the flag decides, not the type.
        if (c.profileComplete) {
            std::unique_ptr<Store> store = QtStoreProvider(f.dataDir()).open("myMakeupProfile");
            store->setNumber("profileType", 5);
            store->setBoolean("profileComplete", *c.profileComplete);
            // Flushed before the launch, so that the app finds the values when it opens the store
            // of the same name.
            ASSERT_TRUE(store->flush());
        }
        f.launch();
        EXPECT_EQ(f.app().firstRun, c.firstRun);
        EXPECT_EQ(f.app().bypassSetup, !c.firstRun);
        EXPECT_EQ(f.app().isMainMenuOn, !c.firstRun);
        EXPECT_EQ(f.app().setupMc->visible(), c.firstRun);
    }
}

// The scene holds just the app and its splash, so the search for the setup screens is the first to
// fail. The platform is put together by hand because this scene replaces the compiled one.
TEST(Launch, AMissingElementStopsStartUpNamingIt) {
    test::ensureQtApp();
    test::TempDir dir;
    QFile out(QString::fromStdString(dir.file("scene.json")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"fonts": [], "root": {"name": "root", "type": "container", "children": [
        {"name": "app", "type": "container", "children": [{"name": "splash", "type": "container"}]}]}})");
    // Closing writes out the buffered text before the scene is loaded from the same path.
    out.close();
    std::unique_ptr<Scene> scene = Scene::load(dir.file("scene.json"));
    QtStoreProvider stores(dir.path());
    test::RecordingHttp http;
    RecordingBrowser browser;
    test::FakeLifecycle lifecycle("ARM");
    test::FakeInput input;
    RecordingAnalytics analytics;
    Settings settings;
    RecordingClipboard clipboard;
    QtPhotos photos(settings.faceModel);
    ManualClock clock;
    Platform platform{*scene, stores, http, browser, lifecycle, input, analytics, settings, clipboard, photos, clock};
    // Declared after the services it is built on, so it is destroyed before them.
    makeupApp_proto app(platform);
    try {
        app.initApp(scene->root());
        // Reached if initApp returns normally. An exception of another type is not caught here,
        // and GoogleTest reports it as a failure.
        FAIL() << "start-up went on without its screens";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.elementPath(), "app/setupScreens");
    }
}

TEST(Device, ActivationKeepsAwakeAndDeactivationQuitsUnlessAPageIsOpen) {
    AppFixture f;
    f.storeProfile(1, 1, 1, 1);
    f.launch();
    f.lifecycle().activate();
    // Compares the whole list, so the launch itself must not have asked to stay awake: the one
    // call comes from this activation.
    EXPECT_EQ(f.lifecycle().keepAwakeCalls(), std::vector<bool>{true});

    f.app().internetMode = true;  // as the product link leaves it
    f.lifecycle().deactivate();
    EXPECT_EQ(f.lifecycle().quitRequests(), 0);

    // Navigating back inside the app clears the flag, so the next deactivation counts as leaving
    // and asks to quit.
    f.app().navMaster("Main Menu", nullptr, false);
    EXPECT_FALSE(f.app().internetMode);
    f.lifecycle().deactivate();
    EXPECT_EQ(f.lifecycle().quitRequests(), 1);
}

// The two flags of a response are separate. Enter and Menu suppress the system's default but let
// delivery go on, Back does both, and a key the app does not use is not suppressed.
TEST(Device, KeysAreAnsweredAndSuppressed) {
    AppFixture f;
    f.storeProfile(1, 1, 1, 1);
    f.launch();
    makeupApp_proto& app = f.app();

    const KeyResponse enter = f.input().press(DeviceKey::Enter);
    EXPECT_TRUE(enter.suppressDefault);
    EXPECT_FALSE(enter.stopDelivery);
    EXPECT_EQ(f.http().requests().size(), 1u) << "Enter sends the share form from the main menu too";

    // Back is dispatched and never reaches the system, even with nothing to go back to.
    const KeyResponse back = f.input().press(DeviceKey::Back);
    EXPECT_TRUE(back.suppressDefault);
    EXPECT_TRUE(back.stopDelivery);

    // The menu is moved away and hidden by hand, so that the key has something to put right.
    app.masterMenu->setX(-480);
    app.masterMenu->setVisible(false);
    const KeyResponse menu = f.input().press(DeviceKey::Menu);
    EXPECT_TRUE(menu.suppressDefault);
    EXPECT_FALSE(menu.stopDelivery);
    EXPECT_EQ(app.masterMenu->x(), 0);
    EXPECT_TRUE(app.masterMenu->visible());

    // A snapshot of the reported fields catches a change in whichever of them the key might touch.
    const FieldList before = app.fieldValues();
    const KeyResponse other = f.input().press(DeviceKey::Other);
    EXPECT_FALSE(other.suppressDefault);
    EXPECT_EQ(app.fieldValues(), before);
}

// The key and deactivation handling depends on the architecture the platform reports. The same
// three keys and the same deactivation that act in the two cases above leave the fields, the
// requests and the quit count as they were.
TEST(Device, AnotherProcessorGetsNeitherKeysNorQuitting) {
    AppOptions options;
    options.architecture = "x86_64";
    AppFixture f(options);
    f.storeProfile(1, 1, 1, 1);
    f.launch();
    const FieldList before = f.app().fieldValues();
    for (DeviceKey key : {DeviceKey::Enter, DeviceKey::Back, DeviceKey::Menu}) {
        const KeyResponse response = f.input().press(key);
        EXPECT_FALSE(response.suppressDefault);
    }
    EXPECT_TRUE(f.http().requests().empty());
    EXPECT_EQ(f.app().fieldValues(), before);
    f.lifecycle().deactivate();
    EXPECT_EQ(f.lifecycle().quitRequests(), 0);
}

// The launch makes no tracker; the first event makes one and the second reuses it, so the count
// stays at 1 and the property id is passed once. Each event becomes a page view with the app's
// name, two spaces and two slashes in front of the event's text.
TEST(Analytics, TheTrackerIsMadeAtTheFirstEventAndPathsKeepTheName) {
    AppFixture f;
    // Set before the first event, as the tracker takes its property id when it is made.
    f.settings().analyticsProperty = "UA-test-7";
    f.storeProfile(1, 1, 1, 1);
    f.launch();
    EXPECT_EQ(f.analytics().trackersCreated(), 0);

    f.app().TrackThis("ACTION - Look Menu Button Pressed");
    f.app().TrackThis("PROFILE SETUP COMPLETE - Skin: 3");
    EXPECT_EQ(f.analytics().trackersCreated(), 1);
    EXPECT_EQ(f.analytics().propertyIds(), std::vector<std::string>{"UA-test-7"});
    EXPECT_EQ(f.pageViews(), (std::vector<std::string>{"Lumesca  //ACTION - Look Menu Button Pressed",
                                                       "Lumesca  //PROFILE SETUP COMPLETE - Skin: 3"}));
}

// The dump names every field once, with numbers, lists, texts, paths and no-values as such.
TEST(Dump, FieldsAreReportedByNameInTheirPlainForm) {
    AppFixture f;
    f.storeProfile(20, 2, 2, 3);
    f.launch();
    const FieldList fields = f.app().fieldValues();
    // The map folds repeated names, so its size equals the list's just when every name is unique.
    std::map<std::string, FieldValue> byName(fields.begin(), fields.end());
    EXPECT_EQ(byName.size(), fields.size()) << "a name appears twice";

    // On the main menu the mode at index 2 is the one that is on. The app keeps the modes in a
    // fixed array, and the dump reports them as a list of booleans.
    std::vector<bool> modes(10, false);
    modes[2] = true;
    EXPECT_EQ(byName.at("modeArray"), FieldValue(modes));
    EXPECT_EQ(byName.at("isMainMenuOn"), FieldValue(true));
    EXPECT_EQ(byName.at("profileType"), FieldValue(20.0));
    // A default FieldValue stands for no value, which the dump keeps apart from an empty text or a
    // zero.
    EXPECT_EQ(byName.at("fid"), FieldValue()) << "start-up loads no codes";
    EXPECT_EQ(byName.at("setupMode"), FieldValue(std::string("skin")));
    // An element is reported by its path in the scene.
    EXPECT_EQ(byName.at("currentMC"), FieldValue(std::string("app/appMainMenuMC")));
    EXPECT_EQ(byName.at("lookMC"), FieldValue());
    EXPECT_EQ(byName.at("tipMode"), FieldValue());
    EXPECT_EQ(byName.at("kitMode"), FieldValue());
    EXPECT_EQ(byName.at("scriptLoader"), FieldValue(0.0));
    // For these fields the test asks only that the name is present; their values may change
    // without failing it.
    for (const char* name : {"initComplete", "bypassSetup", "profileSaveFailed", "pLipstickColorID", "m_lipstick",
                             "lipstickTip", "looksMode", "makeupCategory", "productLink", "eyeColor", "hairColor",
                             "setupStage", "currentNavSetupTxt", "forwardButtonActive", "isBackButtonEnabled",
                             "scriptRequest", "newProductImage"})
        EXPECT_TRUE(byName.count(name)) << name;
}

}  // namespace
}  // namespace lumesca
