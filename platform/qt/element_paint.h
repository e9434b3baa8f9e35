#pragma once
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <optional>

#include "platform/color_transform.h"

namespace lumesca {

// Writes 32-bit premultiplied pixels through a colour transform into `to` (same size and
// format as `from`), alpha unchanged: rgb' = rgb * mult + offset * alpha, so transparent
// pixels stay transparent.
void applyColorTransform(const QImage& from, QImage& to, const ColorTransform& ct);

// The one colour every pixel of the premultiplied pixels shows, at its own alpha, if they
// are of one colour (flat art with antialiased edges); rounding of the faint edges allowed.
std::optional<QColor> flatColor(const QImage& image);

// The colour transform of pixels all of one colour `flat`: that colour transformed, at each
// pixel's alpha. As applyColorTransform would give, but a fill instead of pixel arithmetic.
void applyColorTransform(const QImage& from, QImage& to, QColor flat, const ColorTransform& ct);

// Rendered premultiplied pixels as a pixmap; in an opaque format when every pixel is
// opaque, so that it blits as a plain copy (full-screen backgrounds slide cheaply).
QPixmap pixmapOf(QImage image);
// The same, for pixels known to be all opaque.
QPixmap opaquePixmapOf(QImage image);

// Whether every pixel is fully transparent (an invisible tap area, say), or there are
// none: nothing to draw.
bool blank(const QPixmap& pixmap);

// The colour transform applied to one opaque colour.
QColor transformedColor(const QColor& color, const ColorTransform& ct);

}  // namespace lumesca
