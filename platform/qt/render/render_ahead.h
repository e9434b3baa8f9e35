#pragma once
#include <QTransform>

#include "platform/scene.h"

namespace lumesca {

// Starts rendering the art and texts the scene shows as loaded so far (for a window's first
// frame, the launch screen) at the scale of `sceneToDevice`, on threads of Qt's global pool,
// while the window is still being readied; the first frame then takes those measures and
// pixels. The jobs parse their own copies of the SVGs and lay out their own copies of the
// texts, so nothing the app thread uses is shared.
//
// A pool thread is also the faster place to draw: from the app thread, Qt's raster engine
// hands the spans of every large antialiased fill to that pool in pieces and waits for
// them, which costs more than the fill (it does not when already on a pool thread).
void renderAhead(const Scene& scene, const QTransform& sceneToDevice);

}  // namespace lumesca
