#pragma once
#include <QColor>
#include <QImage>

#include "platform/color_transform.h"

namespace lumesca {

// Writes 32-bit premultiplied pixels through a colour transform into `to` (same size and
// format as `from`), alpha unchanged: rgb' = rgb * mult + offset * alpha, so transparent
// pixels stay transparent.
void applyColorTransform(const QImage& from, QImage& to, const ColorTransform& ct);

// The colour transform applied to one opaque colour.
QColor transformedColor(const QColor& color, const ColorTransform& ct);

}  // namespace lumesca
