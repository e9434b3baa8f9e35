#pragma once
#include <QImage>

#include "platform/photo.h"
#include "platform/qt/photo/face_regions.h"

namespace lumesca::photo {

// Paints the shown products of `makeup` over the face on `image` (opaque RGB32), on the
// pixels from column `fromX` rightwards; the skin's texture shows through every product.
void paintMakeup(QImage& image, const FaceRegions& regions, const Makeup& makeup, int fromX = 0);

}  // namespace lumesca::photo
