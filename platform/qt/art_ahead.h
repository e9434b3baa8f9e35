#pragma once
#include <QTransform>

#include "platform/scene.h"

namespace lumesca {

// Starts rendering the art the scene shows as loaded so far (for a window's first frame,
// the launch screen) at the scale of `sceneToDevice`, on a thread of Qt's global pool, while
// the window is still being readied; the first frame then takes those pixels. Each job parses
// its own copy of the SVG, so nothing the app thread touches is shared.
//
// The pool thread is also the faster place to draw: from the app thread, Qt's raster
// engine hands the spans of every large antialiased fill to that pool in pieces and waits
// for them, which costs more than the fill (it does not when already on a pool thread).
void renderArtAhead(const Scene& scene, const QTransform& sceneToDevice);

}  // namespace lumesca
