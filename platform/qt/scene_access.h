#pragma once
#include <QGraphicsScene>

#include "platform/scene.h"

namespace lumesca {

// The Graphics View scene behind a Scene, for the window and the headless runner.
QGraphicsScene& graphicsSceneOf(const Scene& scene);
// Renders ahead what the next frame through `sceneToDevice` needs, so drawing it only blits.
// Every frame does this first; doing it before a transition starts keeps the cost out of it.
void prepareFrame(const Scene& scene, const QTransform& sceneToDevice);

}  // namespace lumesca
