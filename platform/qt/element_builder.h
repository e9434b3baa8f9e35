#pragma once
#include <memory>

#include "platform/qt/scene_model.h"

namespace lumesca {

// A new element tree for `model`, not yet in the drawn scene.
std::unique_ptr<Element> buildElement(Scene& scene, const ElementModel& model);

}  // namespace lumesca
