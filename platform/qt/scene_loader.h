#pragma once
#include <map>
#include <string>

#include "platform/qt/scene_model.h"

namespace lumesca {

struct SceneFileModel {
    ElementModel root;
    std::map<std::string, ElementModel> library;
};

// Reads and checks a scene file with everything it includes, registers its fonts and
// opens its artwork. Throws SceneError naming the file, the element path and the problem.
SceneFileModel loadSceneFile(const std::string& file);

}  // namespace lumesca
