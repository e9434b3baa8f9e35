#pragma once
#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

namespace lumesca {

// The pixels a painter paints on, when writing them directly is the same as painting
// through it: a raster painter on a 32-bit premultiplied image of its own (a frame, a
// backing store, a picture), composing source-over, clipped to one rectangle. `clip` is
// in the image's pixels and lies within it. Its writers apply the painter's opacity
// themselves. It holds while the painter's clip and composition mode stay as they are, so
// a frame of many parts asks for it once.
struct RasterTarget {
    QImage* image = nullptr;
    QRect clip;
};
std::optional<RasterTarget> rasterTargetOf(QPainter& painter);

}  // namespace lumesca
