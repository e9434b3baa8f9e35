#pragma once
#include <memory>

#include "platform/qt/scene/scene_model.h"

namespace lumesca {

struct SceneImpl;

// A new element tree for `model`, not yet in the drawn scene. A container left unread is
// noted in the scene, for buildUnread.
std::unique_ptr<Element> buildElement(Scene& scene, const ElementModel& model);

// Reads and builds what a scene loaded for its first frame left unread: the library,
// then each unread container's content. Throws SceneError; does nothing after the first call.
void buildUnread(SceneImpl& d);

}  // namespace lumesca
