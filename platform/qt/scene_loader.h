#pragma once
#include <map>
#include <string>

#include "platform/qt/scene_spec.h"

namespace lumesca {

struct SceneFileSpec {
    ElementSpec root;
    std::map<std::string, ElementSpec> library;
};

// Reads and checks a scene file with everything it includes, registers its fonts and
// opens its artwork. Throws SceneError naming the file, the element path and the problem.
SceneFileSpec loadSceneFile(const std::string& file);

}  // namespace lumesca
