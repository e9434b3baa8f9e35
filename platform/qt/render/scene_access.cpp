#include "platform/qt/render/scene_access.h"

#include "platform/qt/render/focus_ring.h"
#include "platform/qt/render/frame_prep.h"
#include "platform/qt/scene/scene_impl.h"

namespace lumesca {

QGraphicsScene& graphicsSceneOf(const Scene& scene) { return scene.impl().graphics; }

void prepareTransition(const Scene& scene, const QTransform& sceneToDevice) {
    prepareTransition(scene.root(), sceneToDevice);
}

// The tree as loaded so far: a window's first frame draws before the loading finishes.
void drawScene(const Scene& scene, QPainter& painter, const QRectF& target) {
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    painter.scale(target.width() / Scene::width, target.height() / Scene::height);
    drawFrame(*scene.impl().root, &painter);
    drawFocusRing(scene, painter);
    painter.restore();
}

}  // namespace lumesca
