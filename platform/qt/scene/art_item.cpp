#include "platform/qt/scene/art_item.h"

#include <QPainter>
#include <algorithm>

#include "platform/qt/scene/element_paint.h"

namespace lumesca {

ArtItem::ArtItem(SvgArt art) : art_(std::move(art)) {}

// Asked for every frame the art is planned in: looked up by its id once.
const QRectF& ArtItem::artRect() const {
    if (artRect_ == nullptr) artRect_ = &art_.document->placement(art_.elementId).rect;
    return *artRect_;
}

void ArtItem::expectRendered(double scale, std::future<QImage> pixels) {
    ahead_ = std::move(pixels);
    aheadScale_ = scale;
}

// Pixels rendered for another scale are of no use: they go.
QImage ArtItem::takeRendered(double scale) const {
    if (!ahead_.valid()) return {};
    std::future<QImage> pixels = std::move(ahead_);
    return scale == aheadScale_ ? pixels.get() : QImage();
}

// Instances of one piece of art share one rendering; pixels rendered elsewhere for it are of
// no more use once it has its own.
QPixmap ArtItem::render(double scale) const {
    QPixmap pixels = art_.document->heldRendering(art_.elementId, scale);
    if (pixels.isNull()) {
        QImage image = takeRendered(scale);
        if (image.isNull()) image = renderArt(*art_.document, art_.elementId, scale);
        pixels = pixmapOf(std::move(image));
        art_.document->shareRendering(art_.elementId, scale, pixels);
    }
    ahead_ = {};
    return pixels;
}

namespace {

// One pixel for pixels all of one colour: a screen's background keeps 4 bytes, not a
// screen of them, and fills instead of copying.
QImage solidOrWhole(QImage image) {
    if (image.isNull()) return image;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), [first](QRgb p) { return p == first; })) return image;
    }
    return image.copy(0, 0, 1, 1);
}

}  // namespace

QImage renderArt(SvgDocument& document, const QString& elementId, double scale) {
    const SvgDocument::Placement& placement = document.placement(elementId);
    const QSize size = PixelItem::pixelSize(placement.rect, scale);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        p.translate(-placement.rect.topLeft());
        if (elementId.isEmpty()) {
            document.renderer().render(&p, placement.page);
        } else {
            document.renderer().render(&p, elementId, placement.rect);
        }
    }
    return solidOrWhole(std::move(image));
}

}  // namespace lumesca
