/*
 * Stands in for devices and services so that a script or a test can drive the program: requests to
 * the outside are recorded, and registered handlers run on demand, with nothing happening where
 * none is set. Clock and picker each hold a single waiting callback, which a newer request
 * replaces.
 */
#include "platform/scripted_services.h"

#include <algorithm>
#include <utility>

namespace lumesca {

bool RecordingBrowser::open(const std::string& url, const std::string& windowTarget) {
    opened_.push_back({url, windowTarget});
    return !failing_;
}

void ScriptedLifecycle::activate() {
    if (activate_) activate_();
}

void ScriptedLifecycle::deactivate() {
    if (deactivate_) deactivate_();
}

KeyResponse ScriptedInput::press(DeviceKey key) { return key_ ? key_(key) : KeyResponse{}; }

void ScriptedInput::swipe(int offset) {
    if (swipe_) swipe_(offset);
}

namespace {
class RecordingTracker : public AnalyticsTracker {
public:
    RecordingTracker(std::vector<std::string>& views, std::unique_ptr<AnalyticsTracker> forward)
        : views_(views), forward_(std::move(forward)) {}
    void trackPageView(const std::string& path) override {
        views_.push_back(path);
        if (forward_) forward_->trackPageView(path);
    }

private:
    // Shared by all trackers of one RecordingAnalytics, which therefore has to outlive them.
    std::vector<std::string>& views_;
    std::unique_ptr<AnalyticsTracker> forward_;
};
}  // namespace

std::unique_ptr<AnalyticsTracker> RecordingAnalytics::createTracker(const std::string& propertyId) {
    ++trackersCreated_;
    propertyIds_.push_back(propertyId);
    return std::make_unique<RecordingTracker>(pageViews_,
                                              forwardTo_ ? forwardTo_->createTracker(propertyId) : nullptr);
}

}  // namespace lumesca

namespace lumesca {

void ManualClock::callAfter(double seconds, std::function<void()> call) {
    due_ = now_ + seconds;
    pending_ = std::move(call);
}

void ManualClock::advanceTo(double time) {
    now_ = std::max(now_, time);
    // Emptied before the call runs, so a callAfter() made inside it survives. A delay of 5 set at
    // time 2 is due at 7; advancing to 9 runs it with now() at 9.
    if (pending_ && now_ >= due_) std::exchange(pending_, {})();
}

bool ScriptedPicker::choose(const std::string& file) {
    if (!waiting_) return false;
    std::exchange(waiting_, {})(file);
    return true;
}

}  // namespace lumesca
