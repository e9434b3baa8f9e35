#include "platform/qt/render/frame_area.h"

#include "platform/qt/scene/element_impl.h"
#include "platform/scene.h"

namespace lumesca {

FrameArea frameAreaFor(const QTransform& sceneToDevice) {
    return {sceneToDevice, sceneToDevice.mapRect(QRectF(0, 0, Scene::width, Scene::height)).toAlignedRect()};
}

namespace {

// A frame animation moves, fades, shows and hides some of its element's children; the
// element itself and its other children stay as they are, and are drawn as still parts.
// The children it changes are drawn part by part, not as moving groups: their frames set
// values without easing, and a group's picture at part opacity would look different.
void addFramesOf(const Element& e, Animated& a, std::unordered_set<const Element*>& framed) {
    for (const std::string& name : e.impl().frames.changed) {
        if (const Element* child = e.child(name)) {
            a.any.insert(child);
            framed.insert(child);
        }
    }
}

}  // namespace

Animated animatedIn(const TweenEngine& engine) {
    Animated a;
    std::vector<const Element*> tinted;
    for (const auto& tween : engine.tweenedTargets()) {
        const auto* e = dynamic_cast<const Element*>(tween.target);
        a.any.insert(e);
        if (tween.property == TweenProperty::Tint) tinted.push_back(e);
        if (tween.property != TweenProperty::Tint) a.moving.insert(e);
        if (tween.property == TweenProperty::X) a.xTo[e] = tween.to;
        if (tween.property == TweenProperty::Alpha && tween.to > 0) a.fadingIn.insert(e);
    }
    std::unordered_set<const Element*> framed;
    for (const FrameTarget* target : engine.frameTargets()) addFramesOf(*dynamic_cast<const Element*>(target), a, framed);
    for (const Element* e : tinted) {
        if (!a.moving.contains(e) && !framed.contains(e)) a.tinting.insert(e);
    }
    // A group holding something animated may have it come into view.
    for (const Element* e : a.any) {
        for (const Element* up = e; up != nullptr; up = up->parent()) {
            if (!a.holding.insert(up).second) break;  // and so are the ones above
        }
    }
    return a;
}

}  // namespace lumesca
