#pragma once
#include <QImage>
#include <QPoint>

#include "platform/qt/render/raster_target.h"

namespace lumesca {

// Draws opaque 32-bit pixels (no alpha channel) at full opacity with their top left at
// `at` straight into the target's pixels: as Qt's blit does, a row copy, but one that
// stays fast at every offset. False for pixels with an alpha channel.
bool copyOpaqueStraight(const RasterTarget& target, const QImage& pixels, QPoint at);

}  // namespace lumesca
