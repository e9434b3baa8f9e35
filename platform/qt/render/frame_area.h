#pragma once
#include <QRect>
#include <QTransform>
#include <unordered_map>
#include <unordered_set>

#include "platform/element.h"
#include "platform/tween_engine.h"

namespace lumesca {

// The device a frame is drawn on.
struct FrameArea {
    QTransform sceneToDevice;
    QRect shown;  // the device pixels drawn
};

FrameArea frameAreaFor(const QTransform& sceneToDevice);

// What the tween engine animates in this frame.
struct Animated {
    std::unordered_set<const Element*> moving;  // by position or transparency
    std::unordered_set<const Element*> any;
    std::unordered_map<const Element*, double> xTo;  // where X tweens end
    std::unordered_set<const Element*> fadingIn;     // alpha tweens ending above zero
    std::unordered_set<const Element*> holding;      // those of `any` and their ancestors
    std::unordered_set<const Element*> tinting;      // those only a tint tween animates
};

Animated animatedIn(const TweenEngine& engine);

}  // namespace lumesca
