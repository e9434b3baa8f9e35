#include "platform/qt/render/pixel_item.h"

#include <QGraphicsScene>
#include <QPainter>
#include <cmath>

#include "platform/qt/render/element_paint.h"
#include "platform/qt/render/pixel_buffers.h"
#include "platform/qt/render/pixel_copy.h"
#include "platform/qt/render/pixel_fade.h"
#include "platform/qt/render/raster_target.h"

namespace lumesca {

namespace {

bool isUnscaledBlit(const QTransform& device) {
    return device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
}

// Pixels written straight into a raster target, where that is what painting them at
// `opacity` does.
bool drawnStraight(const RasterTarget& target, const QImage& pixels, const std::optional<Surround>& surround, QPoint at,
                   double opacity) {
    if (surround) return drawSurroundedStraight(target, pixels, *surround, at, opacity);
    return opacity < 1 ? fadeStraight(target, pixels, at, opacity) : copyOpaqueStraight(target, pixels, at);
}

}  // namespace

double quantizedScale(const QTransform& device) {
    const double scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    return std::round(scale * 64) / 64;
}

// Past this an item could never show whole at any device scale, and a scene asking for it
// is broken (a font a billion units high, say): it is not rendered at all.
QSize PixelItem::pixelSize(const QRectF& rect, double scale) {
    constexpr double kMaxSide = 16384, kMaxArea = 32e6;
    const double width = std::ceil(rect.width() * scale), height = std::ceil(rect.height() * scale);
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
    changed();
}

void PixelItem::changed() {
    if (QGraphicsScene* graphics = scene()) graphics->update();
}

void PixelItem::releasePixels() {
    untinted_ = QPixmap();
    tinted_ = QImage();
    tintedValid_ = false;
}

void PixelItem::contentChanged() {
    ++revision_;
    ++shapeRevision_;
    factsAt_ = 0;
    pixel_buffers::giveBack(std::move(untinted_));
    tinted_ = QImage();
    tintedValid_ = false;
    changed();
}

const QPixmap& PixelItem::untintedAt(double scale) {
    if (untinted_.isNull() || scale != untintedScale_) {
        untinted_ = pixelSize(drawnRect(), scale).isEmpty() ? QPixmap() : render(scale);
        untintedScale_ = scale;
        // Pixels let go of and rendered again are as they were when they render alike or are
        // found again in the shared cache. Looking over a scrim's again costs a frame 0.1 ms
        // at scale 1, and 3 ms at scale 3, where it is too large for the cache.
        const bool known = factsAt_ == scale && (rendersAlike() || untinted_.cacheKey() == factsOf_);
        if (!known) learnFacts(scale);
        flat_.reset();
        tinted_ = QImage();  // flat art's tints write only where its new pixels are
        tintedValid_ = false;
    }
    return untinted_;
}

void PixelItem::learnFacts(double scale) {
    blank_ = lumesca::blank(untinted_);
    opaque_ = !untinted_.isNull() && !untinted_.hasAlphaChannel();
    surround_ = untinted_.hasAlphaChannel() && !blank_ ? surroundOf(untinted_.toImage()) : std::nullopt;
    factsAt_ = scale;
    factsOf_ = untinted_.cacheKey();
}

// Flat art tints to one colour by alpha: its pixels are made only when drawn other than
// straight onto a raster target. Other art tints into the pixels of its last tinting when
// their size still fits: a tint tween re-tints every frame, and a fresh image each time
// would cost an allocation.
void PixelItem::readyAt(double scale, const std::optional<QRect>& visible) {
    const QPixmap& pixels = untintedAt(scale);
    if (refresh(untinted_, visible)) {
        tintedValid_ = false;
        surround_.reset();  // what was the colour all around may be no more
    }
    if (ct_.isIdentity()) {
        tinted_ = QImage();
        return;
    }
    if (tintedValid_) return;
    const QImage untinted = pixels.toImage();
    // Looked for on the first tinting only: most art is never tinted.
    if (!flat_) flat_ = flatArt(untinted);
    if (*flat_) {
        flatTable_ = tintedFlatColour(**flat_, ct_);
        flatPixelsValid_ = false;
    } else {
        fitTinted(untinted);
        applyColorTransform(untinted, tinted_, ct_);
    }
    tintedValid_ = true;
}

std::optional<QColor> PixelItem::flatColourAt(double scale) {
    const QPixmap& pixels = untintedAt(scale);
    if (pixels.isNull()) return std::nullopt;
    if (!flat_) flat_ = flatArt(pixels.toImage());
    return *flat_ ? std::optional((*flat_)->colour) : std::nullopt;
}

void PixelItem::blitAs(QPainter* painter, const ColorTransform& ct) {
    const ColorTransform present = ct_;
    ct_ = ct;
    tintedValid_ = false;
    blit(painter);
    ct_ = present;
    tintedValid_ = false;
}

void PixelItem::fitTinted(const QImage& untinted) {
    if (tinted_.size() == untinted.size() && tinted_.format() == untinted.format()) return;
    tinted_ = QImage(untinted.size(), untinted.format());
    tinted_.fill(Qt::transparent);  // flat art's tints write only its runs
}

const QImage& PixelItem::tintedPixels() {
    if (*flat_ && !flatPixelsValid_) {
        fitTinted(untinted_.toImage());
        paintFlat(**flat_, flatTable_, tinted_);
        flatPixelsValid_ = true;
    }
    return tinted_;
}

void PixelItem::prepare(const QTransform& device) {
    const double scale = quantizedScale(device);
    if (scale > 0 && !drawnRect().isEmpty()) readyAt(scale, QRect());  // what it shows is brought up to date when drawn
}

std::optional<QRect> PixelItem::devicePixels(const QTransform& device) const {
    const QRectF drawn = drawnRect();
    if (drawn.isEmpty() || !isUnscaledBlit(device)) return std::nullopt;
    const QPointF origin = device.map(drawn.topLeft());
    // Far off any device (or not a number): no whole-pixel position to blit to.
    constexpr double kFarOff = 1 << 24;
    if (!(std::abs(origin.x()) < kFarOff && std::abs(origin.y()) < kFarOff)) return std::nullopt;
    const QPoint topLeft(static_cast<int>(std::round(origin.x())), static_cast<int>(std::round(origin.y())));
    return QRect(topLeft, pixelSize(drawn, quantizedScale(device)));
}

// A colour transform keeps alpha, so the untinted pixels tell.
bool PixelItem::paintsOpaque(const QTransform& device) {
    if (multiply_ || effectiveOpacity() < 1.0 || drawnRect().isEmpty()) return false;
    const double scale = quantizedScale(device);
    if (!(scale > 0)) return false;
    // Known from the last rendering at this scale, also once its pixels are let go of.
    if (factsAt_ != scale) untintedAt(scale);
    return opaque_;
}

// Tinted flat art is filled straight into a raster target's pixels where it can be: a
// tint tween then costs neither making its pixels every frame nor reading them back.
bool PixelItem::drawsFlatStraight(const RasterTarget& target, QPoint at, double opacity) {
    if (ct_.isIdentity() || !*flat_ || opacity < 1) return false;
    drawFlat(**flat_, flatTable_, *target.image, at, target.clip);
    return true;
}

void PixelItem::blit(QPainter* painter) {
    const QTransform device = painter->deviceTransform();
    const double scale = quantizedScale(device);
    const QRectF drawn = drawnRect();
    if (drawn.isEmpty() || scale <= 0) return;

    painter->save();
    if (const auto pixels = devicePixels(device)) {
        // Unscaled onto whole device pixels: the cheapest blit there is. `extra` is what the
        // paint device adds to the world transform (its pixel ratio).
        const QTransform extra = painter->worldTransform().inverted() * device;
        painter->setWorldTransform(extra.inverted());
        const auto target = rasterTargetOf(*painter);
        blitAt(painter, target ? &*target : nullptr, pixels->topLeft(), scale);
    } else {
        blitScaled(painter, drawn, scale);
    }
    painter->restore();
}

void PixelItem::blitScaled(QPainter* painter, const QRectF& drawn, double scale) {
    readyAt(scale);
    if (blank_) return;
    if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    if (ct_.isIdentity()) {
        painter->drawPixmap(drawn, untinted_, QRectF(untinted_.rect()));
    } else {
        const QImage& tinted = tintedPixels();
        painter->drawImage(drawn, tinted, QRectF(tinted.rect()));
    }
}

std::optional<QImage> PixelItem::opaqueStraightPixels(double scale, const QRect& visible) {
    if (multiply_ || !ct_.isIdentity()) return std::nullopt;
    readyAt(scale, visible);
    if (untinted_.isNull() || untinted_.hasAlphaChannel()) return std::nullopt;
    return untinted_.toImage();
}

bool PixelItem::blitOverAt(const RasterTarget& target, const QImage& under, QPoint at, double scale, double opacity) {
    if (multiply_ || !ct_.isIdentity()) return false;
    readyAt(scale, target.clip.translated(-at));
    if (blank_ || !surround_) return false;
    return drawSurroundedStraight(target, untinted_.toImage(), *surround_, at, opacity, &under);
}

void PixelItem::blitAt(QPainter* painter, const RasterTarget* target, QPoint at, double scale) {
    readyAt(scale, target != nullptr ? std::optional(target->clip.translated(-at)) : std::nullopt);
    if (blank_) return;
    if (multiply_) target = nullptr;  // it blends with what lies below, as no straight writer does
    const double opacity = painter->opacity();
    if (target != nullptr && drawsFlatStraight(*target, at, opacity)) return;
    if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    if (ct_.isIdentity()) {
        if (target == nullptr || !drawnStraight(*target, untinted_.toImage(), surround_, at, opacity)) {
            painter->drawPixmap(at, untinted_);
        }
    } else if (const QImage& tinted = tintedPixels();
               target == nullptr || !drawnStraight(*target, tinted, std::nullopt, at, opacity)) {
        painter->drawImage(at, tinted);
    }
    if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace lumesca
