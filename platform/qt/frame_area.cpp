#include "platform/qt/frame_area.h"

#include "platform/scene.h"

namespace lumesca {

FrameArea frameAreaFor(const QTransform& sceneToDevice) {
    const QRectF view(0, 0, Scene::width, Scene::height);
    const QRectF reach = view.adjusted(-view.width(), -view.height(), view.width(), view.height());
    return {sceneToDevice, sceneToDevice.mapRect(view).toAlignedRect(), sceneToDevice.mapRect(reach).toAlignedRect()};
}

Animated animatedIn(const TweenEngine& engine) {
    Animated a;
    for (const auto& [target, property] : engine.tweenedTargets()) {
        const auto* e = dynamic_cast<const Element*>(target);
        a.any.insert(e);
        if (property != TweenProperty::Tint) a.moving.insert(e);
    }
    for (const FrameTarget* target : engine.frameTargets()) a.any.insert(dynamic_cast<const Element*>(target));
    return a;
}

}  // namespace lumesca
