#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/qt/scene/scene_model.h"

namespace lumesca {

struct SceneFileModel {
    ElementModel root;
    std::map<std::string, ElementModel> library;
};

// Reads and checks a scene file with everything it includes, registers its fonts and
// opens its artwork. Throws SceneError naming the file, the element path and the problem.
SceneFileModel loadSceneFile(const std::string& file);

class SceneFileReader;

// The same in two steps, so that a window's first frame waits only for what it draws.
// Each step throws SceneError for a problem in what it reads, with the same message.
class SceneFileSteps {
public:
    explicit SceneFileSteps(const std::string& file);
    ~SceneFileSteps();

    // Registers the fonts and reads the root. A container that draws nothing when loaded
    // (hidden, or fully transparent) is left unread: it comes without children and frames,
    // and its readContent reads them, as long as this object lives.
    SceneFileModel drawnFirst();
    // Then the library.
    std::map<std::string, ElementModel> library();

private:
    std::unique_ptr<SceneFileReader> loader_;
};

}  // namespace lumesca
