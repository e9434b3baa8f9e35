#include "platform/qt/scene/art_item.h"

#include <QPainter>
#include <QPixmapCache>
#include <unordered_map>

#include "platform/qt/scene/element_paint.h"

namespace lumesca {

ArtItem::ArtItem(SvgArt art) : art_(std::move(art)) {}

// Asked for every frame the art is planned in: looked up by its id once.
const QRectF& ArtItem::artRect() const {
    if (artRect_ == nullptr) artRect_ = &art_.document->placement(art_.elementId).rect;
    return *artRect_;
}

QString ArtItem::cacheKey(double scale) const {
    return QStringLiteral("art:%1#%2@%3").arg(art_.file, art_.elementId).arg(scale);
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

namespace {

// The pixels some item holds, by cache key: instances of one piece of art share one copy
// for as long as any holds it (a screen's background is on every screen), whatever the
// pixmap cache, which keeps only the art used last, has let go of.
// Never destroyed: pixmaps must not outlive the application object, which goes first.
std::unordered_map<QString, QPixmap>& heldArt() {
    static auto* held = new std::unordered_map<QString, QPixmap>;
    return *held;
}

void shareHeld(const QString& key, const QPixmap& pixels) {
    std::erase_if(heldArt(), [](const auto& entry) { return entry.second.isDetached(); });
    heldArt().insert_or_assign(key, pixels);
}

}  // namespace

// Through the shared pixels: instances of one piece of art, and art that comes back, render once.
QPixmap ArtItem::render(double scale) const {
    const QString key = cacheKey(scale);
    QPixmap found;
    if (const auto held = heldArt().find(key); held != heldArt().end() && !held->second.isDetached()) {
        found = held->second;
    } else if (!QPixmapCache::find(key, &found)) {
        QImage image = takeRendered(scale);
        if (image.isNull()) image = renderArt(*art_.document, art_.elementId, scale);
        found = pixmapOf(std::move(image));
        QPixmapCache::insert(key, found);
    }
    ahead_ = {};  // rendered, or shared: pixels made elsewhere are of no more use
    shareHeld(key, found);
    return found;
}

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
    return image;
}

}  // namespace lumesca
