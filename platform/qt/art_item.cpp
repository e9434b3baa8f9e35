/*
 * Renders a piece of SVG art into a pixmap at a given scale. A key made of file, element id and
 * scale is looked up in Qt's shared pixmap cache, and a miss paints the art and stores the result
 * there.
 */
#include "platform/qt/art_item.h"

#include <QPainter>
#include <QPixmapCache>

#include "platform/qt/element_paint.h"
#include "platform/qt/pixel_buffers.h"

namespace lumesca {

ArtItem::ArtItem(SvgArt art) : art_(std::move(art)) {}

const QRectF& ArtItem::artRect() const { return art_.document->placement(art_.elementId).rect; }

QString ArtItem::cacheKey(double scale) const {
    return QStringLiteral("art:%1#%2@%3").arg(art_.file, art_.elementId).arg(scale);
}

// Through the shared cache: instances of one piece of art, and art that comes back, render once.
QPixmap ArtItem::render(double scale) const {
    const QString key = cacheKey(scale);
    QPixmap found;
    if (QPixmapCache::find(key, &found)) return found;

    QImage image = pixel_buffers::take(pixelSize(artRect(), scale));
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        // The painter applies this shift before the scale above: at scale 2, with art starting at
        // (10, 5), the point (12, 6) lands on pixel (4, 2).
        p.translate(-artRect().topLeft());
        if (art_.elementId.isEmpty()) {
            art_.document->renderer().render(&p, art_.document->placement(art_.elementId).page);
        } else {
            art_.document->renderer().render(&p, art_.elementId, artRect());
        }
    }
    found = pixmapOf(std::move(image));
    QPixmapCache::insert(key, found);
    return found;
}

}  // namespace lumesca
