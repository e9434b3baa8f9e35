#pragma once
#include <QImage>
#include <vector>

#include "platform/photo.h"

namespace lumesca::photo {

// The skin (cheek and forehead patches), eye (the iris ring inside the eye points) and hair
// (a band above the forehead) colours of the face at `landmarks` in `image` (RGB32), each
// the mean of its middle shades: highlights and shadows are left out.
FaceColours sampleFaceColours(const QImage& image, const std::vector<PhotoPoint>& landmarks);

}  // namespace lumesca::photo
