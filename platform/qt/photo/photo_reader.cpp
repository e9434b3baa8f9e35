#include "platform/qt/photo/photo_reader.h"

#include <QImageReader>
#include <QPainter>

namespace lumesca::photo {

namespace {

// Decoded images past this are refused rather than exhausting memory: 100 megapixels. A
// JPEG decodes scaled, so only the smaller size counts; most other formats decode whole.
constexpr int kMaxAllocationMb = 400;

// Transparent parts show as on white paper; make-up is painted on opaque pixels.
QImage opaque(QImage image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage onWhite(image.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, image);
    return onWhite;
}

// `file` upright, at most `side` on its long side; null when it cannot be read. A JPEG
// decodes straight to the smaller size, several times faster than whole.
QImage readWithin(const QString& file, int side) {
    QImageReader::setAllocationLimit(kMaxAllocationMb);
    QImageReader reader(file);
    reader.setAutoTransform(true);
    // The stored size is before orientation: a square bound fits it either way up.
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > side)
        reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    return scaledWithin(image, side);
}

}  // namespace

QImage scaledWithin(const QImage& image, int side) {
    if (std::max(image.width(), image.height()) <= side) return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage readForDetection(const QString& file, int side) {
    return readWithin(file, side).convertToFormat(QImage::Format_Grayscale8);
}

std::optional<ReadPhoto> readPhoto(const QString& file) {
    QImage image = readWithin(file, kPaintedSide);
    if (image.isNull()) return std::nullopt;
    ReadPhoto photo;
    photo.full = opaque(std::move(image));
    photo.preview = scaledWithin(photo.full, kPreviewSide);
    return photo;
}

}  // namespace lumesca::photo
