// Start-up: binding the scene, the splash, and the launch into the wizard or the main menu.
#include <stdexcept>

#include "app/makeup_app_proto.h"
#include "app/scene_paths.h"
#include "profile/profile_store.h"

namespace lumesca {

namespace {

constexpr double kSplashFadeInDelay = 0.25;
constexpr double kSplashFadeInSeconds = 3;
constexpr double kLaunchDelay = 3;
constexpr double kAppFadeSeconds = 0.5;
constexpr double kSplashFadeOutSeconds = 1;
// A first run waits a little longer, so the wizard is in place before the splash goes.
constexpr double kFirstRunSplashDelay = 0.5;
constexpr const char* kLaunchBackdrop = "launchBackdrop";

void setStartStates(makeupApp_proto& app) {
    app.mDetails->setVisible(false);
    app.profileSetupConfirmation->setAlpha(0);
    app.profileSetupConfirmation->setVisible(false);
    app.masterLookMenu->setVisible(false);
    app.makeupColors->setVisible(false);
    app.topNav->setVisible(false);
    app.firstRun = true;
    app.setupMode = "skin";
    app.isBackButtonEnabled = true;
    app.isSetupButtonEnabled = true;
    app.modeSwitcher(-1);  // no mode index: all ten flags false
}

// Only an ARM device delivers its lifecycle and keys to the app.
void listenToDevice(makeupApp_proto& app, Platform& platform) {
    if (platform.lifecycle.architecture() != "ARM") return;
    platform.lifecycle.onActivate([&app] { app.handleActivate(); });
    platform.lifecycle.onDeactivate([&app] { app.handleDeactivate(); });
    platform.input.setKeyHandler([&app](DeviceKey key) { return app.handleKeys(key); });
}

}  // namespace

makeupApp_proto::makeupApp_proto(Platform& platform) : platform_(platform) {}

makeupApp_proto::~makeupApp_proto() {
    // The platform outlives the controller: leave it nothing that calls back into it.
    platform_.input.setKeyHandler({});
    platform_.input.setSwipeHandler({});
    platform_.lifecycle.onActivate({});
    platform_.lifecycle.onDeactivate({});
    platform_.scene.setOneTapAway({});
}

TweenEngine& makeupApp_proto::tweens() const { return platform_.scene.tweens(); }

Element& makeupApp_proto::bind(const std::string& path, std::optional<ElementKind> kind) {
    const std::string fromRoot = scene_paths::fromRoot(path);
    return kind ? platform_.scene.require(fromRoot, *kind) : platform_.scene.require(fromRoot);
}

void makeupApp_proto::arm(Element& element, const char* key, void (makeupApp_proto::*handler)()) {
    element.onTap(key, [this, handler] { (this->*handler)(); });
}

void makeupApp_proto::initApp(Element& root) {
    initComplete = false;
    mainTL = &root;
    app = &platform_.scene.require("app", ElementKind::Container);
    app->gotoAndStop(1);

    auto bindStage = [this](scene_paths::Lookup stage) {
        for (const scene_paths::ScenePath& entry : scene_paths::all())
            if (entry.lookup == stage) this->*entry.field = &bind(entry.path, entry.kind);
    };
    bindStage(scene_paths::Lookup::BeforeSplash);
    launchSplash();
    bindStage(scene_paths::Lookup::AtStart);
    buildKitArray();
    bindOneTapAway();

    setStartStates(*this);
    profileSettings = platform_.stores.open(profile::kStoreName);
    if (!profileSettings)
        throw std::runtime_error(std::string("the store ") + profile::kStoreName + " cannot be opened");
    bypassSetup = profile::profileCompleted(*profileSettings);
    firstRun = !bypassSetup;

    listenToDevice(*this, platform_);
    platform_.input.setSwipeHandler([this](int offset) { onSwipe(offset); });
    initComplete = true;
    tweens().tweenAlpha(*app, 1, kAppFadeSeconds, kLaunchDelay, [this] { launchApp(); });
}

void makeupApp_proto::launchSplash() {
    splashScreen->setVisible(true);
    tweens().tweenAlpha(*splashScreen, 1, kSplashFadeInSeconds, kSplashFadeInDelay);
}

void makeupApp_proto::launchApp() {
    if (!initComplete) return;
    hideLaunchBackdrop();
    hideSplashScreen();
    if (firstRun) {
        // The first-run wizard runs with no mode selected and the title as drawn, whatever
        // a key during the splash selected.
        modeSwitcher(-1);
        setTopNav();
        launchSetup();
        return;
    }
    profileType = profile::storedProfileType(*profileSettings);
    navMaster("Main Menu", nullptr, false);
    setTopNav();
}

// The backdrop shows the splash from the first frame until the app has faded in over it;
// under the app's opaque background it is never seen again, and hidden it keeps no pixels
// (a screen's worth of them). Scenes without one have nothing to hide.
void makeupApp_proto::hideLaunchBackdrop() {
    if (Element* backdrop = mainTL->find(kLaunchBackdrop)) backdrop->setVisible(false);
}

void makeupApp_proto::hideSplashScreen() {
    tweens().tweenAlpha(*splashScreen, 0, kSplashFadeOutSeconds, bypassSetup ? 0 : kFirstRunSplashDelay,
                        [this] { hideSplashScreenComplete(); });
}

void makeupApp_proto::hideSplashScreenComplete() { splashScreen->setVisible(false); }

}  // namespace lumesca
