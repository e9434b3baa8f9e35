#pragma once
#include <QPainter>

#include "platform/scene.h"

namespace lumesca {

// The keyboard's focus ring around the focused control, in scene units: 2 units of the
// app's darkest ink just outside 2 of white, so one of them stands out at 3:1 or more from
// whatever lies around it, light card or rose button. Drawn only after a key moved the focus.
void drawFocusRing(const Scene& scene, QPainter& painter);

}  // namespace lumesca
