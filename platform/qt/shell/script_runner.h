#pragma once
#include <QTransform>

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/field_value.h"
#include "platform/input.h"
#include "platform/photo.h"
#include "platform/scene.h"

namespace lumesca {

// What the runner needs from the app around the scene.
struct ScriptHooks {
    std::function<FieldList()> fields;
    std::function<void(DeviceKey)> key;
    std::function<void(int offset)> swipe;
    std::function<void()> activate;
    std::function<void()> deactivate;
    std::function<std::vector<std::string>()> analytics;  // page paths recorded so far
    std::function<std::vector<std::string>()> opened;     // addresses opened in the browser
    std::function<bool()> quitRequested;
    std::function<bool()> networkBusy;                    // requests still on their way
    std::function<void()> frame;                          // after every frame step of the clock
    // Before the first frame of a transition (after a tap, or a completion that starts the
    // next motion), instead of readying it for the screenshot scale as the window's frame
    // clock readies it for the window.
    std::function<void()> transitionStart;

    // "photo FILE" and "save-photo FILE": empty, or what went wrong.
    std::function<std::string(const std::string&)> photo;
    std::function<std::string(const std::string&)> savePhoto;
    std::function<bool()> photoBusy;  // a photo still being read or looked at
    struct TryOn {
        PhotoFace face;
        std::array<bool, kMakeupSlots> shown{};
    };
    std::function<TryOn()> tryOn;
    // Skin, eyes and hair, once a photo suggested them.
    std::function<std::optional<std::array<std::string, 3>>()> suggestion;
};

// Plays a headless script on the virtual clock, one step per line:
//   tap PATH | tapat X Y | key enter|back|menu | type TEXT | swipe left|right |
//   wait SECONDS | deactivate | activate | screenshot FILE.png | dump FILE.json |
//   photo FILE | save-photo FILE
// '#' starts a comment. A step that cannot be done fails the run, naming its line. Photo
// work a step starts ends before the next step.
class ScriptRunner {
public:
    ScriptRunner(Scene& scene, ScriptHooks hooks, double scale);
    // Empty on success, otherwise "NAME:LINE: problem".
    std::string run(const std::string& script, const std::string& name);
    // The dump document of the present state.
    std::string dumpJson() const;

private:
    std::string step(const std::string& line);
    std::string tap(const std::string& path);
    std::string tapAt(double x, double y);
    std::string typeText(const std::string& text);
    std::string key(const std::string& which);
    std::string swipe(const std::string& which);
    std::string wait(const std::string& seconds);
    std::string screenshot(const std::string& file);
    std::string dump(const std::string& file);
    void advance(double seconds);
    void step(double seconds);
    void readyIfStarting();
    void afterFrame();
    void settleNetwork();
    void settlePhotos();
    void settleAhead();
    QTransform sceneToDevice() const;

    Scene& scene_;
    ScriptHooks hooks_;
    double scale_;
    std::uint64_t readiedFor_ = 0;  // the engine's count of started motions, when last readied
};

}  // namespace lumesca
