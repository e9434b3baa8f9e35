#pragma once
#include <QGraphicsScene>

#include "platform/scene.h"

namespace lumesca {

// The Graphics View scene behind a Scene, for the window and the headless runner.
QGraphicsScene& graphicsSceneOf(const Scene& scene);
// Readies what a transition's frames through `sceneToDevice` draw, before its motion
// starts, so that its frames mostly blit.
void prepareTransition(const Scene& scene, const QTransform& sceneToDevice);

}  // namespace lumesca
