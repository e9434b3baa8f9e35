#pragma once
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/color_transform.h"

namespace lumesca {

// Writes 32-bit premultiplied pixels through a colour transform into `to` (same size and
// format as `from`), alpha unchanged: rgb' = rgb * mult + offset * alpha, so transparent
// pixels stay transparent.
void applyColorTransform(const QImage& from, QImage& to, const ColorTransform& ct);

// Art of one colour (flat art with antialiased edges): the colour, and where its pixels
// are, as spans along its rows: long opaque runs to fill, and the stretches between them
// (antialiased edges) with their alphas. Transparent runs are left out.
struct FlatArt {
    struct Span {
        int y = 0, x = 0, length = 0;
        int alphas = -1;  // where the stretch's alphas start in `alphas`; -1: opaque
    };
    QColor colour;
    std::vector<Span> spans;
    std::vector<std::uint8_t> alphas;
};

// The flat art the premultiplied pixels show, if every pixel shows one colour at its own
// alpha; rounding of the faint edges allowed.
std::optional<FlatArt> flatArt(const QImage& image);

// A colour premultiplied by every alpha there is, indexed by alpha.
using AlphaTable = std::array<QRgb, 256>;
AlphaTable premultipliedByAlpha(QRgb colour);

// The colour flat art shows through a colour transform, by alpha.
AlphaTable tintedFlatColour(const FlatArt& art, const ColorTransform& ct);

// Flat art in the colours of `table`, as pixels: fills and look-ups instead of pixel
// arithmetic, and only its spans are written: `to` must hold transparency elsewhere (a
// fresh transparent image, or an earlier tinting of the same art).
void paintFlat(const FlatArt& art, const AlphaTable& table, QImage& to);

// Premultiplied source-over, rounded as Qt's blend rounds it: the source plus what its
// alpha leaves of the destination.
QRgb sourceOver(QRgb source, QRgb destination);

// Flat art in the colours of `table` composed source-over onto 32-bit premultiplied
// pixels, its top-left at `at`, within `clip`: a fill where it is opaque, a blend on its
// edges. The same as painting its pixels there, without making them first.
void drawFlat(const FlatArt& art, const AlphaTable& table, QImage& onto, QPoint at, const QRect& clip);

// Rendered premultiplied pixels, in an opaque format when every pixel is opaque, so that
// they blit as a plain copy (full-screen backgrounds slide cheaply).
QImage withOpaqueFormat(QImage image);
// The same as a pixmap.
QPixmap pixmapOf(QImage image);
// A pixmap in an opaque format of pixels known to be all opaque.
QPixmap opaquePixmapOf(QImage image);

// Whether every pixel is fully transparent (an invisible tap area, say), or there are
// none: nothing to draw.
bool blank(const QPixmap& pixmap);

// The colour transform applied to one opaque colour.
QColor transformedColor(const QColor& color, const ColorTransform& ct);

}  // namespace lumesca
