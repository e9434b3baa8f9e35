#pragma once
#include <QImage>
#include <QPoint>

#include "platform/qt/raster_target.h"

namespace lumesca {

// Draws 32-bit pixels (premultiplied, or opaque) at `opacity`, when it is below one, with
// their top left at `at` straight into the target's pixels. Qt's own blend at an opacity
// takes about half as long again, and a fading screen is one such blend a frame. The
// weights have 7 bits, so a channel may land up to 3 levels from where Qt's would. False
// when it cannot (no AVX2 on this processor, full opacity): Qt then draws.
bool fadeStraight(const RasterTarget& target, const QImage& pixels, QPoint at, double opacity);

}  // namespace lumesca
