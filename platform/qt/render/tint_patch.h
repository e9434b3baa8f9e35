#pragma once
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace lumesca {

// The pixels of a group's picture that a leaf of one colour inside it changes, as a base
// and a weight per channel: the pixel there is base + weight x colour / 255 for any colour
// of the leaf, whatever lies below and above it in the picture. A tint tween of the leaf
// then rewrites those pixels in place, and neither the leaf nor what covers it is drawn
// apart from the picture.
struct TintPatch {
    // A stretch of a row: the leaf's colour as it is, opaque (`at` < 0), or pixels of their
    // own, starting at `at` in `base` and `weight`.
    struct Row {
        int y = 0, x = 0, length = 0;
        int at = -1;
    };
    QRect rect;  // in the picture's pixels
    std::vector<Row> rows;
    std::vector<std::uint32_t> base, weight;
};

// The patch at `at` in a picture, from that part of it drawn with the leaf black and with
// it white (32-bit premultiplied images of one size).
TintPatch tintPatchFrom(const QImage& black, const QImage& white, QPoint at);

// Writes the patch's pixels for the leaf in `rgb` into the picture.
void writeTintPatch(const TintPatch& patch, std::uint32_t rgb, QImage& picture);

}  // namespace lumesca
