#pragma once
#include <QRect>
#include <QTransform>
#include <unordered_set>

#include "platform/element.h"
#include "platform/tween_engine.h"

namespace lumesca {

// The device a frame is drawn on.
struct FrameArea {
    QTransform sceneToDevice;
    QRect shown;  // the device pixels drawn
    QRect reach;  // and a screen around them, where slides start
};

FrameArea frameAreaFor(const QTransform& sceneToDevice);

// What the tween engine animates in this frame.
struct Animated {
    std::unordered_set<const Element*> moving;  // by position or transparency
    std::unordered_set<const Element*> any;
};

Animated animatedIn(const TweenEngine& engine);

}  // namespace lumesca
