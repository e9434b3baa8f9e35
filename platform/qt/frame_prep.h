#pragma once
#include <QTransform>

#include "platform/element.h"

namespace lumesca {

// Readies the next frame through `sceneToDevice`: renders the shown art and texts within a
// screen's reach of the view that have no pixels at this scale yet (what a slide is about
// to bring in), and marks those that opaque art above covers entirely, so that the frame
// skips them: under the screen in front, the backdrops and the screens behind cost nothing.
void prepareFrame(const Element& root, const QTransform& sceneToDevice);

}  // namespace lumesca
