#pragma once
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/makeup_app_proto.h"
#include "platform/platform.h"
#include "platform/qt/photo/qt_photos.h"
#include "tests/support/doubles.h"

namespace lumesca::test {

struct AppOptions {
    // What the lifecycle reports; only "ARM" delivers keys and lifecycle events.
    std::string architecture = "ARM";
    // Where the profile store lives; empty: a fresh temporary directory.
    std::string dataDir;
    // Stores to use instead of the real ones in dataDir (not owned).
    StoreProvider* stores = nullptr;
    // Every page view is passed on here as well (not owned).
    Analytics* analyticsForward = nullptr;
    // Posts go here instead of the recording double, which then sees none (not owned).
    HttpClient* http = nullptr;
};

// Photos for the fixture: the real reader and painter, the face model the settings name,
// files chosen by the test.

// The real controller on the compiled scene, with recording doubles for the services, a
// real store in a data directory, and the tween engine's virtual clock.
struct AppFixture {
    explicit AppFixture(AppOptions options = {});
    ~AppFixture();

    // initApp on the scene's root, as the first frame does.
    void start();
    // Moves the virtual clock on in frame-sized steps; the wall clock follows it.
    void advance(double seconds);
    // Chooses `file` where the app asks for a photo (false: nothing asks) and, unless told
    // not to, waits until it has been read and looked at.
    bool choosePhoto(const std::string& file, bool wait = true);
    // Waits (in real time) until no photo is being read.
    void settlePhotos();
    // Presses and releases at the centre of the element (a path from the root, as
    // "app/navBar/back"); fails the test when something else would take the tap.
    void tap(const std::string& path);
    // A new run of the app on the same data directory: fresh scene, services and
    // controller. Call start() to launch it.
    void restart();

    // Puts a completed profile in the data directory's store, as an earlier run would.
    void storeProfile(int profileType, int fid, int eid, int hid);
    // The profile store as it is on the device now.
    std::unique_ptr<Store> storedProfile() const;
    // start() and the launch run to its end: 5 s, the splash gone and the top bar settled.
    void launch();

    Element& element(const std::string& path) const;
    const std::string& dataDir() const { return dataDir_; }

    makeupApp_proto& app() const { return *app_; }
    Scene& scene() const { return *scene_; }
    Settings& settings() { return settings_; }
    RecordingHttp& http() const { return *http_; }
    RecordingBrowser& browser() const { return *browser_; }
    FakeLifecycle& lifecycle() const { return *lifecycle_; }
    FakeInput& input() const { return *input_; }
    RecordingAnalytics& analytics() const { return *analytics_; }
    RecordingClipboard& clipboard() const { return *clipboard_; }
    QtPhotos& photos() const { return *photos_; }
    ManualClock& clock() const { return *clock_; }
    const std::vector<std::string>& pageViews() const { return analytics_->pageViews(); }

private:
    void build();
    void tearDown();

    AppOptions options_;
    std::unique_ptr<QTemporaryDir> ownDir_;
    std::string dataDir_;
    Settings settings_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<StoreProvider> ownStores_;
    std::unique_ptr<RecordingHttp> http_;
    std::unique_ptr<RecordingBrowser> browser_;
    std::unique_ptr<FakeLifecycle> lifecycle_;
    std::unique_ptr<FakeInput> input_;
    std::unique_ptr<RecordingAnalytics> analytics_;
    std::unique_ptr<RecordingClipboard> clipboard_;
    ScriptedPicker picker_;
    std::unique_ptr<QtPhotos> photos_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<makeupApp_proto> app_;
};

}  // namespace lumesca::test
