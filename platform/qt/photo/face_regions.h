#pragma once
#include <QImage>
#include <QRect>
#include <QTransform>
#include <array>
#include <vector>

#include "platform/photo.h"

namespace lumesca::photo {

// Where the products go on a face, from its 68 points.
enum class Region { FaceVeil, Crease, Lids, Cheeks, Lashes, LashLine, Lips, LipEdge, LipHighlight };
constexpr int kRegions = 9;

// How much of a region covers each pixel (0 to 255), feathered at its edges, over the
// rectangle of the image it touches.
struct Coverage {
    QRect rect;
    QImage alpha;  // Alpha8 of rect's size
};

// The regions of one face in an image that shows the photo through `photoToImage`, within
// `bounds` (where the image shows the photo).
class FaceRegions {
public:
    FaceRegions(const std::vector<PhotoPoint>& landmarks, const QTransform& photoToImage, QRect bounds);
    const Coverage& operator[](Region r) const { return regions_[static_cast<int>(r)]; }

private:
    std::array<Coverage, kRegions> regions_;
};

// Softens an Alpha8 mask: three box blurs of `radius` pixels each way, near a Gaussian.
void feather(QImage& alpha, int radius);

}  // namespace lumesca::photo
