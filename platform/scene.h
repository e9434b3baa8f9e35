#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/element.h"
#include "platform/tween_engine.h"

namespace lumesca {

struct SceneImpl;

// A scene file that cannot be used: names the file, the element path and the problem.
class SceneError : public std::runtime_error {
public:
    SceneError(const std::string& file, const std::string& elementPath, const std::string& problem);
    const std::string& file() const { return file_; }
    const std::string& elementPath() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string file_, path_, problem_;
};

// The drawn scene: the element tree loaded from a scene file, the artwork library,
// the tween engine that animates it, tap routing and rendering.
class Scene {
public:
    enum class Loading {
        Whole,
        // For a window's first frame: what the scene draws when loaded, and no more. The
        // content of containers that draw nothing then (hidden, or fully transparent) and
        // the library are read by finishLoading(), which everything that reaches elements,
        // hit tests or the library calls first; so the scene looks the same to its users.
        DrawnFirst,
    };

    // Loads a scene file (a Qt resource path such as ":/scene/scene.json" or a file path).
    // Throws SceneError.
    static std::unique_ptr<Scene> load(const std::string& sceneFile, Loading loading = Loading::Whole);
    // Throws SceneError for a problem in what was left unread; once done, does nothing.
    void finishLoading() const;
    ~Scene();

    Element& root() const;
    TweenEngine& tweens() const;
    static constexpr double width = 480;
    static constexpr double height = 800;

    // Library artwork by identifier: a new element every time; nullptr for an unknown id.
    std::unique_ptr<Element> instantiate(const std::string& identifier);
    std::vector<std::string> libraryIdentifiers() const;

    // Looks up a slash path from the root; throws SceneError naming the path when missing
    // or of another kind than expected.
    Element& require(const std::string& path) const;
    Element& require(const std::string& path, ElementKind kind) const;

    // The topmost shown element that takes taps at a scene point, or nullptr; nothing
    // outside the scene's 480 x 800, where screens wait off to the side.
    Element* hitTest(double x, double y) const;
    // A press and release at one point: delivered when both hit the same element and
    // neither it nor any element above it is moved or faded at either moment. A control
    // on a screen that slides or fades (in or out, or is about to) takes no tap, so a
    // quick second tap cannot act on a screen the first one is bringing in.
    // An element that follows the pointer gets the press and every move until the release.
    void press(double x, double y);
    void move(double x, double y);
    void release(double x, double y);
    // Focus leaves every text entry.
    void clearFocus();

    // What one tap can bring into view from what shows now, asked each time the scene comes
    // to rest and once the app has started. The renderer readies those elements off the app
    // thread while nothing moves, so that the tap's transition starts at once, and lets go of
    // the pixels of what neither shows nor is a tap away. Each is readied as it shows when
    // at rest at the scene's origin, with its parts as they are now.
    using OneTapAway = std::function<std::vector<const Element*>()>;
    void setOneTapAway(OneTapAway oneTapAway);
    std::vector<const Element*> oneTapAway() const;

    // Renders the whole scene at `scale` device pixels per unit into a PNG file.
    bool renderToFile(const std::string& pngFile, double scale) const;

    SceneImpl& impl() const { return *d_; }

private:
    explicit Scene(std::unique_ptr<SceneImpl> d);
    std::unique_ptr<SceneImpl> d_;
};

}  // namespace lumesca
