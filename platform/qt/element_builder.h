#pragma once
#include <memory>

#include "platform/qt/scene_spec.h"

namespace lumesca {

// A new element tree for `spec`, not yet in the drawn scene.
std::unique_ptr<Element> buildElement(Scene& scene, const ElementSpec& spec);

}  // namespace lumesca
