#pragma once
#include <QImage>
#include <QString>
#include <optional>
#include <string>

namespace lumesca::photo {

// A photo as read: upright, in its own pixels, and smaller copies to look at.
struct ReadPhoto {
    QImage full;     // upright (EXIF orientation applied), opaque RGB32
    QImage preview;  // at most kPreviewSide on the long side, for the screen
};

constexpr int kPreviewSide = 2048;
// About what the face detector needs to find a face at arm's length.
constexpr int kDetectionSide = 1000;

// Reads `file`; none when it is not an image Qt can decode, or it is damaged.
std::optional<ReadPhoto> readPhoto(const QString& file);
// Reads `file` upright at most `side` on its long side, in greyscale for the face detector:
// a JPEG decodes straight to the smaller size, several times faster than whole.
QImage readForDetection(const QString& file, int side);
// `image` scaled down to at most `side` on its long side (never up).
QImage scaledWithin(const QImage& image, int side);

}  // namespace lumesca::photo
