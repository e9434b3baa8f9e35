#pragma once
#include <QGraphicsScene>

#include "platform/scene.h"

namespace lumesca {

// The Graphics View scene behind a Scene, for the window and the headless runner.
QGraphicsScene& graphicsSceneOf(const Scene& scene);

}  // namespace lumesca
