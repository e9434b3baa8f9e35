#include "platform/qt/art_item.h"

#include <QPainter>
#include <QPixmapCache>
#include <cmath>

#include "platform/qt/element_paint.h"

namespace lumesca {

namespace {

// Device scales this close share one pixmap, so a fitted view does not re-render on noise.
double quantizedScale(const QTransform& device) {
    const double scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    return std::round(scale * 64) / 64;
}

bool isUnscaledBlit(const QTransform& device) {
    return device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
}

bool fullyOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(px[x]) != 255) return false;
        }
    }
    return true;
}

}  // namespace

ArtItem::ArtItem(SvgArt art) : art_(std::move(art)) {}

// The pixmap lands on whole device pixels, up to one pixel past the art's own rectangle.
QRectF ArtItem::boundingRect() const { return artRect().isEmpty() ? QRectF() : artRect().adjusted(-1, -1, 1, 1); }

const QRectF& ArtItem::artRect() const { return art_.document->placement(art_.elementId).rect; }

void ArtItem::setAppearance(const ColorTransform& ct, bool multiply) {
    if (ct == ct_ && multiply == multiply_) return;
    if (!(ct == ct_)) pixmap_ = QPixmap();
    ct_ = ct;
    multiply_ = multiply;
    applyCacheMode();
    update();
}

void ArtItem::setCached(bool cached) {
    cached_ = cached;
    applyCacheMode();
}

// A device cache would composite the art onto transparency, losing the multiply with what
// lies below; the art's own pixmap already spares the vector rendering.
void ArtItem::applyCacheMode() { setCacheMode(cached_ && !multiply_ ? DeviceCoordinateCache : NoCache); }

QString ArtItem::untintedKey(double scale) const {
    return QStringLiteral("art:%1#%2@%3").arg(art_.file, art_.elementId).arg(scale);
}

QSize ArtItem::pixmapSize(double scale) const {
    return QSize(static_cast<int>(std::ceil(artRect().width() * scale)),
                 static_cast<int>(std::ceil(artRect().height() * scale)));
}

QPixmap ArtItem::untinted(double scale) const {
    const QString key = untintedKey(scale);
    QPixmap found;
    if (QPixmapCache::find(key, &found)) return found;

    QImage image(pixmapSize(scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        p.translate(-artRect().topLeft());
        if (art_.elementId.isEmpty()) {
            art_.document->renderer().render(&p, art_.document->placement(art_.elementId).page);
        } else {
            art_.document->renderer().render(&p, art_.elementId, artRect());
        }
    }
    // Opaque pixels in an opaque format blit as plain copies: full-screen backgrounds slide cheaply.
    if (fullyOpaque(image)) image.reinterpretAsFormat(QImage::Format_RGB32);
    found = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, found);
    return found;
}

// Tinted pixmaps stay with their item: a tint tween makes a new one every frame, which in
// the shared cache would only push out the untinted ones that are costly to render again.
const QPixmap& ArtItem::pixmapAt(double scale) {
    if (!pixmap_.isNull() && scale == pixmapScale_) return pixmap_;
    pixmapScale_ = scale;
    const QPixmap& untinted = untintedAt(scale);
    if (ct_.isIdentity()) {
        pixmap_ = untinted;
    } else {
        retint(untinted.toImage());
    }
    return pixmap_;
}

// Into the pixels of the last tinting, once the pixmap lets go of them: a tint tween
// re-tints every frame, and a fresh image each time would cost an allocation and a copy.
void ArtItem::retint(const QImage& untinted) {
    pixmap_ = QPixmap();
    if (tinted_.size() != untinted.size() || tinted_.format() != untinted.format()) {
        tinted_ = QImage(untinted.size(), untinted.format());
    }
    applyColorTransform(untinted, tinted_, ct_);
    pixmap_ = QPixmap::fromImage(tinted_);
}

const QPixmap& ArtItem::untintedAt(double scale) {
    if (untinted_.isNull() || scale != untintedScale_) {
        untinted_ = untinted(scale);
        untintedScale_ = scale;
    }
    return untinted_;
}

std::optional<QRect> ArtItem::devicePixels(const QTransform& device) const {
    if (artRect().isEmpty() || !isUnscaledBlit(device)) return std::nullopt;
    const QPointF origin = device.map(artRect().topLeft());
    // Far off any device (or not a number): no whole-pixel position to blit to.
    constexpr double kFarOff = 1 << 24;
    if (!(std::abs(origin.x()) < kFarOff && std::abs(origin.y()) < kFarOff)) return std::nullopt;
    const QPoint topLeft(static_cast<int>(std::round(origin.x())), static_cast<int>(std::round(origin.y())));
    return QRect(topLeft, pixmapSize(quantizedScale(device)));
}

// A colour transform keeps alpha, so the untinted pixels tell.
bool ArtItem::paintsOpaque(const QTransform& device) {
    if (multiply_ || cacheMode() != NoCache || effectiveOpacity() < 1.0) return false;
    const double scale = quantizedScale(device);
    return scale > 0 && !untintedAt(scale).hasAlphaChannel();
}

void ArtItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // A device cache must never hold an empty drawing, so cached art is always drawn.
    if (covered_ && cacheMode() == NoCache) return;
    const QTransform device = painter->deviceTransform();
    const double scale = quantizedScale(device);
    if (artRect().isEmpty() || scale <= 0) return;
    const QPixmap& pixmap = pixmapAt(scale);

    painter->save();
    if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    if (const auto pixels = devicePixels(device)) {
        // Unscaled onto whole device pixels: the cheapest blit there is. `extra` is what the
        // paint device adds to the world transform (its pixel ratio).
        const QTransform extra = painter->worldTransform().inverted() * device;
        painter->setWorldTransform(QTransform::fromTranslate(pixels->x(), pixels->y()) * extra.inverted());
        painter->drawPixmap(0, 0, pixmap);
    } else {
        painter->drawPixmap(artRect(), pixmap, QRectF(pixmap.rect()));
    }
    painter->restore();
}

}  // namespace lumesca
