#pragma once
#include <QImage>
#include <QString>
#include <optional>
#include <string>

namespace lumesca::photo {

// A photo as read: upright, in its own pixels (up to kPaintedSide), and smaller copies to look at.
struct ReadPhoto {
    QImage full;     // upright (EXIF orientation applied), opaque RGB32, what is painted and saved
    QImage preview;  // at most kPreviewSide on the long side, for the screen
};

constexpr int kPreviewSide = 2048;
// Photos longer than this on their long side are painted and saved scaled down to it: a
// 24-megapixel photo (6000 x 4000) stays whole, and a copy of any photo takes at most 144 MB
// (a 108-megapixel one whole would take 432 MB).
constexpr int kPaintedSide = 6000;
// About what the face detector needs to find a face at arm's length.
constexpr int kDetectionSide = 1000;

// Reads `file` at most kPaintedSide on its long side; none when it is not an image Qt can
// decode, or it is damaged.
std::optional<ReadPhoto> readPhoto(const QString& file);
// Reads `file` upright at most `side` on its long side, in greyscale for the face detector.
QImage readForDetection(const QString& file, int side);
// `image` scaled down to at most `side` on its long side (never up).
QImage scaledWithin(const QImage& image, int side);

}  // namespace lumesca::photo
