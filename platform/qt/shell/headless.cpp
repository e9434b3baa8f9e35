#include "platform/qt/shell/headless.h"

#include "app/makeup_app_proto.h"
#include "platform/qt/shell/script_runner.h"
#include "platform/scripted_services.h"

namespace lumesca {

std::string runHeadlessScript(const HeadlessRun& run, const std::string& script, const std::string& name) {
    RecordingBrowser browser;
    ScriptedLifecycle lifecycle(run.architecture);
    ScriptedInput input;
    RecordingAnalytics analytics(&run.analytics);
    RecordingClipboard clipboard;
    Platform platform{run.scene, run.stores, run.http, browser, lifecycle, input, analytics, run.settings, clipboard};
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
    hooks.frame = run.onFrame;
    hooks.transitionStart = run.onTransitionStart;
    ScriptRunner runner(run.scene, hooks, run.scale);
    return runner.run(script, name);
}

}  // namespace lumesca
