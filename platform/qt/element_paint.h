#pragma once
#include <QColor>
#include <QImage>

#include "platform/color_transform.h"

namespace lumesca {

// Applies a colour transform to 32-bit premultiplied pixels, alpha unchanged:
// rgb' = rgb * mult + offset * alpha, so transparent pixels stay transparent.
void applyColorTransform(QImage& image, const ColorTransform& ct);

// The colour transform applied to one opaque colour.
QColor transformedColor(const QColor& color, const ColorTransform& ct);

}  // namespace lumesca
