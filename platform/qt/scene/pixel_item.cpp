/*
 * Keeps an item's rendering for one device scale at a time and draws it, as a plain copy where it
 * can. Drawing goes through readyAt, which renders when the scale differs from the kept one and
 * re-tints when the colour transform has changed. contentChanged drops all kept pixels, while
 * setAppearance leaves the rendering and at most marks the tint stale.
 */
#include "platform/qt/scene/pixel_item.h"

#include <QGraphicsScene>
#include <QPainter>
#include <cmath>

#include "platform/qt/scene/element_paint.h"

namespace lumesca {

double quantizedScale(const QTransform& device) {
    // Steps of 1/64: a scale of 1.005 is 64.32 steps, so it becomes 64/64 = 1.
    const double scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    return std::round(scale * 64) / 64;
}

// Past this an item could never show whole at any device scale, and a scene asking for it
// is broken (a font a billion units high, say): it is not rendered at all.
QSize PixelItem::pixelSize(const QRectF& rect, double scale) {
    constexpr double kMaxSide = 16384, kMaxArea = 32e6;
    const double width = std::ceil(rect.width() * scale), height = std::ceil(rect.height() * scale);
    // The negated test refuses NaN too. Both limits count: 8000 by 5000 pixels fits the sides, but
    // its 40 million exceed the area.
    if (!(width <= kMaxSide && height <= kMaxSide && width * height <= kMaxArea)) return {};
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

// The pixels land on whole device pixels, up to one pixel past the drawn rectangle.
QRectF PixelItem::boundingRect() const {
    const QRectF drawn = drawnRect();
    return drawn.isEmpty() ? QRectF() : drawn.adjusted(-1, -1, 1, 1);
}

void PixelItem::setAppearance(const ColorTransform& ct, bool multiply) {
    if (ct == ct_ && multiply == multiply_) return;
    if (!(ct == ct_)) tintedValid_ = false;
    ct_ = ct;
    multiply_ = multiply;
    ++revision_;
    if (QGraphicsScene* graphics = scene()) graphics->update();
}

void PixelItem::contentChanged() {
    ++revision_;
    releasePixels();
    if (QGraphicsScene* graphics = scene()) graphics->update();
}

void PixelItem::releasePixels() {
    untinted_ = QPixmap();
    tinted_ = QImage();
    tintedValid_ = false;
}

void PixelItem::readyAt(double scale) {
    if (!holdsPixelsAt(scale)) {
        const QSize size = pixelSize(drawnRect(), scale);
        untinted_ = size.isEmpty() ? QPixmap() : render(scale);
        // One pixel for a larger area stands for all of it; an item that really covers one pixel
        // is drawn the ordinary way.
        solid_ = untinted_.size() == QSize(1, 1) && size != QSize(1, 1);
        untintedScale_ = scale;
        blank_ = lumesca::blank(untinted_);
        tintedValid_ = false;
    }
    if (ct_.isIdentity() || tintedValid_) return;
    const QImage untinted = untinted_.toImage();
    // The buffer is reused through a tint tween; applyColorTransform needs the same size and
    // format.
    if (tinted_.size() != untinted.size() || tinted_.format() != untinted.format()) tinted_ = QImage(untinted.size(), untinted.format());
    applyColorTransform(untinted, tinted_, ct_);
    tintedValid_ = true;
}

// A colour transform keeps alpha, so the untinted pixels tell.
bool PixelItem::paintsOpaque(const QTransform& device) {
    const double scale = quantizedScale(device);
    // Multiply mixes with what lies beneath, so even opaque pixels would not cover it.
    if (multiply_ || !(scale > 0) || drawnRect().isEmpty()) return false;
    readyAt(scale);
    return !untinted_.isNull() && !untinted_.hasAlphaChannel();
}

void PixelItem::prepare(const QTransform& device) {
    const double scale = quantizedScale(device);
    if (scale > 0 && !drawnRect().isEmpty()) readyAt(scale);
}

void PixelItem::blit(QPainter* painter) {
    const QTransform device = painter->deviceTransform();
    const double scale = quantizedScale(device);
    const QRectF drawn = drawnRect();
    if (drawn.isEmpty() || !(scale > 0)) return;
    painter->save();
    if (device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0) {
        const QPointF origin = device.map(drawn.topLeft());
        // `extra` is what the paint device adds to the world transform (its pixel ratio).
        const QTransform extra = painter->worldTransform().inverted() * device;
        // Makes painter units device pixels: at pixel ratio 2, extra scales by 2 and the world
        // transform now by 0.5.
        painter->setWorldTransform(extra.inverted());
        blitAt(painter, wholePixel(origin), scale);
    } else {
        // Rotated, sheared or mirrored: the pixels are stretched over the rectangle in item units,
        // which also spreads a solid_ pixel across it.
        readyAt(scale);
        if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_Multiply);
        if (ct_.isIdentity()) {
            painter->drawPixmap(drawn, untinted_, QRectF(untinted_.rect()));
        } else {
            painter->drawImage(drawn, tinted_, QRectF(tinted_.rect()));
        }
    }
    painter->restore();
}

void PixelItem::blitAt(QPainter* painter, QPoint at, double scale) {
    readyAt(scale);
    if (blank_) return;
    if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    if (solid_) {
        const QImage pixel = ct_.isIdentity() ? untinted_.toImage() : tinted_;
        // QColor takes unpremultiplied values: half-transparent red kept as 128, 0, 0 at alpha 128
        // becomes 255, 0, 0.
        painter->fillRect(QRect(at, pixelSize(drawnRect(), scale)), QColor::fromRgba(qUnpremultiply(pixel.pixel(0, 0))));
    } else if (ct_.isIdentity()) {
        painter->drawPixmap(at, untinted_);
    } else {
        painter->drawImage(at, tinted_);
    }
    // Put back by hand, as blitAt does not save the painter and its caller may go on drawing.
    if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace lumesca
