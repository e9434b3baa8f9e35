#pragma once
#include <QImage>
#include <QPoint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/qt/render/raster_target.h"

namespace lumesca {

// Draws 32-bit pixels (premultiplied, or opaque) at `opacity`, when it is below one, with
// their top left at `at` straight into the target's pixels. Qt's own blend at an opacity
// takes about half as long again, and a fading screen is one such blend a frame. The
// weights have 7 bits, so a channel may land up to 3 levels from where Qt's would. False
// when it cannot (full opacity, other formats): Qt then draws.
bool fadeStraight(const RasterTarget& target, const QImage& pixels, QPoint at, double opacity);

// Opaque 32-bit pixels at `opacity` (below one) over opaque `under`, all of one size.
struct Fade {
    const QImage* pixels = nullptr;
    double opacity = 0;
};
constexpr std::size_t kMostStackedFades = 4;
// Draws `under` and then each of `fades` (at most kMostStackedFades) in turn over it, all with their top left at `at`,
// straight into the target: the pixels `fadeStraight` would give after a copy of `under`,
// to the bit, but each pixel is written once, not once per picture. A screen fading in
// over another costs a third of that. False when it cannot (pixels with alpha,
// of other sizes, or more of them).
bool fadeStackStraight(const RasterTarget& target, const QImage& under, const std::vector<Fade>& fades, QPoint at);

// Translucent pixels of one colour all around the rest (a dimming scrim with a card on it):
// the colour, and per row where the other pixels are.
struct Surround {
    QRgb colour = 0;
    std::vector<std::pair<int, int>> rows;  // [from, to) per row; empty where it is all the colour
};
// The surround of 32-bit premultiplied pixels, if most of them are one translucent colour
// all around the rest.
std::optional<Surround> surroundOf(const QImage& pixels);

// Draws pixels with a surround at `opacity` straight into the target: below full opacity as
// fadeStraight does, to the bit, in about half the time where the colour is, since it
// weighs the same everywhere; at full opacity as Qt's blend does, to the bit, a third
// faster there. With `under` (opaque pixels of their size), draws over those as if they were
// copied there first, reading them where they are: the target is written once and not read,
// a third less time than the copy and then the pixels. False when it cannot (other formats,
// `under` not such pixels).
bool drawSurroundedStraight(const RasterTarget& target, const QImage& pixels, const Surround& surround, QPoint at,
                            double opacity, const QImage* under = nullptr);

}  // namespace lumesca
