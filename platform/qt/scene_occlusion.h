#pragma once
#include <QTransform>

#include "platform/element.h"

namespace lumesca {

// Marks the art that opaque art above it covers entirely, so that a frame skips it: under
// the screen in front, the backdrops and the screens behind cost nothing.
void markCoveredArt(const Element& root, const QTransform& sceneToDevice);

}  // namespace lumesca
