#pragma once
#include <QImage>
#include <QPainter>
#include <QPoint>

namespace lumesca {

// Draws opaque 32-bit pixels (no alpha channel) with their top left at `at` through a
// painter set up for device pixels, when it paints straight onto raster pixels: as Qt's
// blit does, a row copy, but one that stays fast at every offset. False when it cannot.
bool copyOpaqueStraight(QPainter& painter, const QImage& pixels, QPoint at);

}  // namespace lumesca
