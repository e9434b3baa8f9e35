#pragma once
#include <QImage>
#include <QPainter>
#include <QPoint>

namespace lumesca {

// Draws 32-bit pixels (premultiplied, or opaque) at the painter's opacity, when it is below
// one, with their top left at `at` through a painter set up for device pixels, straight
// into its raster pixels. Qt's own blend at an opacity takes about half as long again, and
// a fading screen is one such blend a frame. The weights have 7 bits, so a channel may land
// up to 3 levels from where Qt's would. False when it cannot (no AVX2 on this processor,
// another composition mode, full opacity): Qt then draws.
bool fadeStraight(QPainter& painter, const QImage& pixels, QPoint at);

}  // namespace lumesca
