#pragma once
#include <QGraphicsScene>

#include "platform/scene.h"

namespace lumesca {

// The Graphics View scene behind a Scene, for the window and the headless runner.
QGraphicsScene& graphicsSceneOf(const Scene& scene);
// Readies what a transition's frames through `sceneToDevice` draw, before its motion
// starts, so that its frames mostly blit.
void prepareTransition(const Scene& scene, const QTransform& sceneToDevice);
// Readies what one tap can bring into view (Scene::setOneTapAway) for frames through
// `sceneToDevice`, off the app thread: for a scene at rest, and once the app has started.
void readyOneTapAway(const Scene& scene, const QTransform& sceneToDevice);
// Whether that is still under way: its pixels reach their items through the event loop.
bool readyingOneTapAway(const Scene& scene);
// Draws the scene's frame over `target`, in the painter's present units, as the window
// shows it. Graphics View paints none of the scene's items: the frame is planned and
// drawn from the element tree, which a walk of every item per frame would only slow.
void drawScene(const Scene& scene, QPainter& painter, const QRectF& target);

}  // namespace lumesca
