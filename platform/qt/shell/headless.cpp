#include "platform/qt/shell/headless.h"

#include "app/makeup_app_proto.h"
#include "platform/qt/photo/qt_photos.h"
#include "platform/qt/shell/script_runner.h"
#include "platform/scripted_services.h"

namespace lumesca {

std::string runHeadlessScript(const HeadlessRun& run, const std::string& script, const std::string& name) {
    RecordingBrowser browser;
    ScriptedLifecycle lifecycle(run.architecture);
    ScriptedInput input;
    RecordingAnalytics analytics(&run.analytics);
    RecordingClipboard clipboard;
    // Photos come from the script's steps; time from its virtual clock.
    ScriptedPicker picker;
    // A request for a photo is parked in the picker until the script's photo step answers it
    // through hooks.photo.
    QtPhotos photos(run.settings.faceModel, [&](QtPhotos::Chosen chosen) { picker.ask(std::move(chosen)); });
    ManualClock clock;
    Platform platform{run.scene, run.stores, run.http, browser, lifecycle, input, analytics, run.settings, clipboard, photos, clock};
    makeupApp_proto app(platform);
    app.initApp(run.scene.root());

    ScriptHooks hooks;
    hooks.fields = [&] { return app.fieldValues(); };
    hooks.key = [&](DeviceKey k) { input.press(k); };
    hooks.swipe = [&](int offset) { input.swipe(offset); };
    hooks.activate = [&] { lifecycle.activate(); };
    hooks.deactivate = [&] { lifecycle.deactivate(); };
    hooks.analytics = [&] { return analytics.pageViews(); };
    hooks.opened = [&] {
        std::vector<std::string> urls;
        for (const auto& o : browser.opened()) urls.push_back(o.url);
        return urls;
    };
    hooks.quitRequested = [&] { return lifecycle.quitRequests() > 0; };
    hooks.networkBusy = run.networkBusy;
    hooks.frame = [&] {
        // The app's clock follows the tween engine's time, and is moved before onFrame so that the
        // caller's callback sees both in step.
        clock.advanceTo(run.scene.tweens().now());
        if (run.onFrame) run.onFrame();
    };
    hooks.transitionStart = run.onTransitionStart;
    hooks.photo = [&](const std::string& file) {
        // An empty string means the choice was taken; otherwise the text says why not.
        return picker.choose(file) ? std::string() : std::string("no screen asks for a photo");
    };
    hooks.savePhoto = [&](const std::string& file) { return app.tryOnSaveTo(file).value_or(std::string()); };
    hooks.photoBusy = [&] { return photos.busy(); };
    hooks.tryOn = [&] { return ScriptHooks::TryOn{app.tryOn, app.tryOnShown}; };
    hooks.suggestion = [&]() -> std::optional<std::array<std::string, 3>> {
        // No suggestion stays distinct from one with empty texts; the order is skin, eyes, hair.
        if (!app.suggestion) return std::nullopt;
        return std::array{app.suggestion->skin, app.suggestion->eyes, app.suggestion->hair};
    };
    ScriptRunner runner(run.scene, hooks, run.scale);
    return runner.run(script, name);
}

}  // namespace lumesca
