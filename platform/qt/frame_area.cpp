/*
 * Gathers what a frame depends on: the device pixels the scene covers, and the elements the tween
 * engine animates, grouped by kind of change.
 */
#include "platform/qt/frame_area.h"

#include "platform/scene.h"

namespace lumesca {

FrameArea frameAreaFor(const QTransform& sceneToDevice) {
    // toAlignedRect rounds outward, so partly covered edge pixels count.
    return {sceneToDevice, sceneToDevice.mapRect(QRectF(0, 0, Scene::width, Scene::height)).toAlignedRect()};
}

Animated animatedIn(const TweenEngine& engine) {
    Animated a;
    for (const auto& tween : engine.tweenedTargets()) {
        const auto* e = dynamic_cast<const Element*>(tween.target);
        a.any.insert(e);
        // A tint changes neither place nor opacity.
        if (tween.property != TweenProperty::Tint) a.moving.insert(e);
        if (tween.property == TweenProperty::X) a.xTo[e] = tween.to;
        if (tween.property == TweenProperty::Alpha && tween.to > 0) a.fadingIn.insert(e);
    }
    for (const FrameTarget* target : engine.frameTargets()) a.any.insert(dynamic_cast<const Element*>(target));
    return a;
}

}  // namespace lumesca
