#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/browser.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/lifecycle.h"

namespace lumesca {

// Services driven from outside rather than by a device: the headless runner plays its
// script through them and tests use them as doubles.

// Records every address it is asked to open; opens nothing.
class RecordingBrowser : public Browser {
public:
    struct Opened {
        std::string url;
        std::string target;
    };
    bool open(const std::string& url, const std::string& windowTarget) override;
    // Opening fails (and is still recorded) while set.
    void setFailing(bool failing) { failing_ = failing; }
    const std::vector<Opened>& opened() const { return opened_; }

private:
    std::vector<Opened> opened_;
    bool failing_ = false;
};

// Keeps what is copied, in order; the system clipboard is left alone.
class RecordingClipboard : public Clipboard {
public:
    void copy(const std::string& text) override { copied_.push_back(text); }
    const std::vector<std::string>& copied() const { return copied_; }

private:
    std::vector<std::string> copied_;
};

// Activation and deactivation on request; quitting is recorded, not done.
class ScriptedLifecycle : public Lifecycle {
public:
    explicit ScriptedLifecycle(std::string architecture = "x86_64") : architecture_(std::move(architecture)) {}
    std::string architecture() const override { return architecture_; }
    void setArchitecture(std::string arch) { architecture_ = std::move(arch); }
    void onActivate(std::function<void()> handler) override { activate_ = std::move(handler); }
    void onDeactivate(std::function<void()> handler) override { deactivate_ = std::move(handler); }
    void keepAwake(bool awake) override { keepAwakeCalls_.push_back(awake); }
    void quit() override { ++quitRequests_; }

    void activate();
    void deactivate();
    const std::vector<bool>& keepAwakeCalls() const { return keepAwakeCalls_; }
    int quitRequests() const { return quitRequests_; }

private:
    std::string architecture_;
    std::function<void()> activate_, deactivate_;
    std::vector<bool> keepAwakeCalls_;
    int quitRequests_ = 0;
};

// Device keys and swipes on request.
class ScriptedInput : public Input {
public:
    void setKeyHandler(std::function<KeyResponse(DeviceKey)> handler) override { key_ = std::move(handler); }
    void setSwipeHandler(std::function<void(int)> handler) override { swipe_ = std::move(handler); }
    // The handler's answer; a default response when none is set.
    KeyResponse press(DeviceKey key);
    void swipe(int offset);

private:
    std::function<KeyResponse(DeviceKey)> key_;
    std::function<void(int)> swipe_;
};

// Records every page view in order, and passes it on to a real tracker when given one.
class RecordingAnalytics : public Analytics {
public:
    explicit RecordingAnalytics(Analytics* forwardTo = nullptr) : forwardTo_(forwardTo) {}
    std::unique_ptr<AnalyticsTracker> createTracker(const std::string& propertyId) override;
    int trackersCreated() const { return trackersCreated_; }
    const std::vector<std::string>& propertyIds() const { return propertyIds_; }
    // Page-view paths from all trackers, in the order they were tracked.
    const std::vector<std::string>& pageViews() const { return pageViews_; }

private:
    Analytics* forwardTo_;
    int trackersCreated_ = 0;
    std::vector<std::string> propertyIds_;
    std::vector<std::string> pageViews_;
};

}  // namespace lumesca

namespace lumesca {

// Time that moves only when told: a script's virtual time, a test's.
class ManualClock : public Clock {
public:
    double now() const override { return now_; }
    void callAfter(double seconds, std::function<void()> call) override;
    void cancel() override { pending_ = {}; }
    // Moves to `time` (never back), running the pending call once it is due.
    void advanceTo(double time);
    bool pending() const { return static_cast<bool>(pending_); }

private:
    double now_ = 0;
    double due_ = 0;
    std::function<void()> pending_;
};

// Photos asked for are chosen by a script's step or a test: the latest request waits here.
class ScriptedPicker {
public:
    void ask(std::function<void(const std::string&)> chosen) { waiting_ = std::move(chosen); }
    // False when nothing asks for a photo.
    bool choose(const std::string& file);

private:
    std::function<void(const std::string&)> waiting_;
};

}  // namespace lumesca
