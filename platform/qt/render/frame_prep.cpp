/*
 * Flattens moving groups, then builds the scene's plan from the same tween snapshot and device
 * area; only a drawn frame goes on to paint it.
 */
#include "platform/qt/render/frame_prep.h"

#include "platform/qt/render/frame_area.h"
#include "platform/qt/render/group_flattening.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

void planFrame(const Element& root, const QTransform& sceneToDevice, bool newPictures) {
    SceneImpl& scene = root.scene().impl();
    const Animated animated = animatedIn(scene.tweens);
    const FrameArea area = frameAreaFor(sceneToDevice);
    // Even with `newPictures` false, a group missing from `scene.moved`, the last call's moving
    // set, may get a picture.
    flattenMovingGroups(scene, animated, area, newPictures);
    scene.plan.build(root, animated, area, newPictures);
}

}  // namespace

void prepareTransition(const Element& root, const QTransform& sceneToDevice) { planFrame(root, sceneToDevice, true); }

void drawFrame(const Element& root, QPainter* painter) {
    // Replans each time, so `draw` never paints the plan `prepareTransition` built.
    planFrame(root, painter->deviceTransform(), false);
    root.scene().impl().plan.draw(painter);
}

}  // namespace lumesca
