/*
 * Feeds pixels from a caller's paint function into PixelItem's cache, dropping the cached ones
 * whenever the painter changes.
 */
#include "platform/qt/scene/picture_item.h"

namespace lumesca {

void PictureItem::setPainter(Painter painter) {
    painter_ = std::move(painter);
    repaint();
}

void PictureItem::repaint() {
    contentChanged();
}

QImage PictureItem::pixelsFor(QSize size) const {
    QImage pixels = painter_ ? painter_(size) : QImage();
    // Catches a missing painter too: a null image is 0 by 0.
    if (pixels.size() != size) {
        pixels = QImage(size, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
    }
    return pixels;
}

QPixmap PictureItem::render(double scale) const {
    return QPixmap::fromImage(pixelsFor(pixelSize(drawnRect(), scale)), Qt::NoFormatConversion);
}

}  // namespace lumesca
