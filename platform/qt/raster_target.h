#pragma once
#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

namespace lumesca {

// The pixels a painter paints on, when writing them directly is the same as painting
// through it: a raster painter on a 32-bit premultiplied image of its own (a frame, a
// backing store, a picture), composing source-over at full opacity (or at any, with
// `TargetOpacity::Any`, for a writer that applies the opacity itself), clipped to one
// rectangle. `clip` is in the image's pixels and lies within it.
struct RasterTarget {
    QImage* image = nullptr;
    QRect clip;
};
enum class TargetOpacity { Full, Any };
std::optional<RasterTarget> rasterTargetOf(QPainter& painter, TargetOpacity opacity = TargetOpacity::Full);

}  // namespace lumesca
