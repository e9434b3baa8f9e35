#pragma once
#include <QImage>

#include "platform/scene.h"

namespace lumesca::test {

// Relative luminance and contrast ratio (1 to 21) as WCAG defines them.
double luminance(QRgb colour);
double contrast(QRgb a, QRgb b);

// The scene's frame as the window draws it, at `scale` device pixels per unit.
QImage drawnFrame(const Scene& scene, int scale = 1);

}  // namespace lumesca::test
