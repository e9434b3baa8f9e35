#pragma once
#include <QColor>
#include <QImage>
#include <QPixmap>

#include "platform/color_transform.h"

namespace lumesca {

// Writes 32-bit premultiplied pixels through a colour transform into `to` (same size and
// format as `from`), alpha unchanged: rgb' = rgb * mult + offset * alpha, so transparent
// pixels stay transparent.
void applyColorTransform(const QImage& from, QImage& to, const ColorTransform& ct);

// Rendered premultiplied pixels, in an opaque format when every pixel is opaque, so that
// they blit as a plain copy (full-screen backgrounds slide cheaply).
QImage withOpaqueFormat(QImage image);
// The same as a pixmap.
QPixmap pixmapOf(QImage image);

// Whether every pixel is fully transparent (an invisible tap area, say), or there are
// none: nothing to draw.
bool blank(const QPixmap& pixmap);

// The colour transform applied to one opaque colour.
QColor transformedColor(const QColor& color, const ColorTransform& ct);

}  // namespace lumesca
