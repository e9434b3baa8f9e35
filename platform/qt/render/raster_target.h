#pragma once
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <cstdint>
#include <functional>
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

// Calls `write` with the pixels of `pixmap` as a 32-bit image, to change them in place
// where the platform keeps them as one, or on a copy put back after.
void writePixels(QPixmap& pixmap, const std::function<void(QImage&)>& write);

// Calls `row(to, from, width)` for each row of 32-bit `pixels` with their top left at `at`
// where they land within the target's clip: the pixels there and those to write. By
// stride: asking the images for each row costs as much as blending a small one.
template <class Row>
void forEachRowOnto(const RasterTarget& target, const QImage& pixels, QPoint at, const Row& row) {
    const QRect onto = QRect(at, pixels.size()) & target.clip;
    if (onto.isEmpty()) return;
    const qsizetype toStride = target.image->bytesPerLine(), fromStride = pixels.bytesPerLine();
    uchar* to = target.image->bits() + onto.top() * toStride + onto.left() * 4;
    const uchar* from = pixels.constBits() + (onto.top() - at.y()) * fromStride + (onto.left() - at.x()) * 4;
    for (int y = onto.top(); y <= onto.bottom(); ++y, to += toStride, from += fromStride) {
        row(reinterpret_cast<std::uint32_t*>(to), reinterpret_cast<const std::uint32_t*>(from), onto.width());
    }
}

}  // namespace lumesca
