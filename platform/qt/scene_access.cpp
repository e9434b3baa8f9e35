#include "platform/qt/scene_access.h"

#include "platform/qt/scene_impl.h"

namespace lumesca {

QGraphicsScene& graphicsSceneOf(const Scene& scene) { return scene.impl().graphics; }

}  // namespace lumesca
