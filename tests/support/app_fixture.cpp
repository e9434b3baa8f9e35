/*
 * Runs the real controller over a loaded scene with recording services and a manual clock, so a
 * test can drive whole app runs in one process. The constructor settles the data directory once;
 * build() then makes what a single run needs. restart() discards and rebuilds that while the
 * directory stays, which is how a stored profile reaches the next run.
 */
#include "tests/support/app_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

#include "platform/qt/services/qt_store.h"
#include "tests/support/doubles_qt.h"

namespace lumesca::test {

namespace {

constexpr double kFrameSeconds = 1.0 / 60;

// Walks up from the hit, so a hit on a descendant of the target counts; a null hit gives false.
bool isInside(const Element* hit, const Element& target) {
    for (const Element* e = hit; e != nullptr; e = e->parent())
        if (e == &target) return true;
    return false;
}

}  // namespace

AppFixture::AppFixture(AppOptions options) : options_(std::move(options)) {
    ensureQtApp();
    if (options_.dataDir.empty()) {
        ownDir_ = std::make_unique<QTemporaryDir>();
        dataDir_ = ownDir_->path().toStdString();
    } else {
        dataDir_ = options_.dataDir;
    }
    settings_.dataDir = dataDir_;
    build();
}

AppFixture::~AppFixture() { tearDown(); }

void AppFixture::build() {
    scene_ = Scene::load(":/scene/scene.json");
    if (options_.stores == nullptr) ownStores_ = std::make_unique<QtStoreProvider>(dataDir_);
    StoreProvider& stores = options_.stores ? *options_.stores : *ownStores_;
    http_ = std::make_unique<RecordingHttp>();
    browser_ = std::make_unique<RecordingBrowser>();
    lifecycle_ = std::make_unique<FakeLifecycle>(options_.architecture);
    input_ = std::make_unique<FakeInput>();
    analytics_ = std::make_unique<RecordingAnalytics>(options_.analyticsForward);
    clipboard_ = std::make_unique<RecordingClipboard>();
    // The picker is not rebuilt and is declared before photos_, so it outlives the callback that
    // captures this.
    photos_ = std::make_unique<QtPhotos>(settings_.faceModel,
                                         [this](QtPhotos::Chosen chosen) { picker_.ask(std::move(chosen)); });
    clock_ = std::make_unique<ManualClock>();
    // http_ is made even when the options replace it, so http() stays valid.
    HttpClient& http = options_.http ? *options_.http : *http_;
    platform_.reset(new Platform{*scene_, stores, http, *browser_, *lifecycle_, *input_, *analytics_, settings_,
                                 *clipboard_, *photos_, *clock_});
    app_ = std::make_unique<makeupApp_proto>(*platform_);
}

// The controller first: the scene's pending tweens and taps refer to it.
void AppFixture::tearDown() {
    app_.reset();
    // The platform goes before the photos and scene it was built from. The other services last
    // until build() replaces them, so references taken from the accessors must not be kept across
    // restart().
    platform_.reset();
    photos_.reset();
    scene_.reset();
}

void AppFixture::start() { app_->initApp(scene_->root()); }

void AppFixture::advance(double seconds) {
    // Whole frames, then the remainder: 0.04 s runs as two steps of 1/60 s and one of about 0.0067
    // s. The 1e-12 floor keeps rounding residue from adding a step.
    for (double left = seconds; left > 1e-12; left -= kFrameSeconds) {
        scene_->tweens().advance(std::min(kFrameSeconds, left));
        clock_->advanceTo(clock_->now() + std::min(kFrameSeconds, left));
    }
}

bool AppFixture::choosePhoto(const std::string& file, bool wait) {
    if (!picker_.choose(file)) return false;
    if (wait) settlePhotos();
    return true;
}

// Pumps the Qt event loop while waiting, for at most 60 s, so photos may still be busy on return.
void AppFixture::settlePhotos() {
    QElapsedTimer waited;
    waited.start();
    while (photos_->busy() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void AppFixture::tap(const std::string& path) {
    Element* target = scene_->root().find(path);
    if (target == nullptr) {
        ADD_FAILURE() << "no element '" << path << "'";
        return;
    }
    if (!target->shownInScene()) {
        ADD_FAILURE() << "element '" << path << "' is not shown";
        return;
    }
    const Rect b = target->sceneBounds();
    // Clipping to the scene puts the tap on the visible part: x -40 with width 100 leaves 0 to 60,
    // so the tap lands at 30.
    const double left = std::max(b.x, 0.0), top = std::max(b.y, 0.0);
    const double right = std::min(b.x + b.width, Scene::width), bottom = std::min(b.y + b.height, Scene::height);
    if (right <= left || bottom <= top) {
        ADD_FAILURE() << "element '" << path << "' is off the screen";
        return;
    }
    const double x = (left + right) / 2, y = (top + bottom) / 2;
    const Element* hit = scene_->hitTest(x, y);
    if (!isInside(hit, *target)) {
        ADD_FAILURE() << "a tap on '" << path << "' hits '" << (hit ? hit->path() : std::string("nothing")) << "'";
        return;
    }
    scene_->press(x, y);
    scene_->release(x, y);
}

void AppFixture::restart() {
    tearDown();
    build();
}

void AppFixture::storeProfile(int profileType, int fid, int eid, int hid) {
    // Opens its own provider on dataDir_, so a provider given in the options never sees this
    // profile.
    std::unique_ptr<Store> store = QtStoreProvider(dataDir_).open("myMakeupProfile");
    store->setNumber("profileType", profileType);
    store->setNumber("fid", fid);
    store->setNumber("eid", eid);
    store->setNumber("hid", hid);
    store->setBoolean("profileComplete", true);
    ASSERT_TRUE(store->flush());
}

std::unique_ptr<Store> AppFixture::storedProfile() const { return QtStoreProvider(dataDir_).open("myMakeupProfile"); }

void AppFixture::launch() {
    start();
    advance(5.0);
}

Element& AppFixture::element(const std::string& path) const { return scene_->require(path); }

}  // namespace lumesca::test
