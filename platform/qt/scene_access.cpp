/*
 * Reaches through a Scene to what stands behind it: its Qt graphics scene, and its root element
 * for transition preparation.
 */
#include "platform/qt/scene_access.h"

#include "platform/qt/frame_prep.h"
#include "platform/qt/scene_impl.h"

namespace lumesca {

QGraphicsScene& graphicsSceneOf(const Scene& scene) { return scene.impl().graphics; }

void prepareTransition(const Scene& scene, const QTransform& sceneToDevice) {
    prepareTransition(scene.root(), sceneToDevice);
}

}  // namespace lumesca
