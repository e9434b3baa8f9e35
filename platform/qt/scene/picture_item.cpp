#include "platform/qt/scene/picture_item.h"

namespace lumesca {

void PictureItem::setPainter(Painter painter) {
    painter_ = std::move(painter);
    repaint();
}

void PictureItem::repaint() {
    contentChanged();
    changed();
}

QPixmap PictureItem::render(double scale) const {
    const QSize size = pixelSize(drawnRect(), scale);
    QImage pixels = painter_ ? painter_(size) : QImage();
    if (pixels.size() != size) {
        pixels = QImage(size, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
    }
    return QPixmap::fromImage(std::move(pixels), Qt::NoFormatConversion);
}

}  // namespace lumesca
