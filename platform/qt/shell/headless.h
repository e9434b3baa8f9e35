#pragma once
#include <functional>
#include <string>

#include "platform/analytics.h"
#include "platform/http.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace lumesca {

struct HeadlessRun {
    Scene& scene;
    const Settings& settings;
    StoreProvider& stores;
    HttpClient& http;
    Analytics& analytics;            // page views are recorded for the dump and passed on here
    std::string architecture;        // what the device reports
    double scale = 1;                // device pixels per scene unit for screenshots
    std::function<bool()> networkBusy;
    std::function<void()> onFrame;   // after every frame step of the virtual clock
    // Readies a transition before its first step; empty: readied for screenshots at `scale`.
    std::function<void()> onTransitionStart;
};

// Starts the app on the scene at time 0 and plays a headless script through scripted
// keys, lifecycle and browser. Empty on success, otherwise the failing line.
std::string runHeadlessScript(const HeadlessRun& run, const std::string& script, const std::string& name);

}  // namespace lumesca
