#pragma once
#include <QGraphicsItem>
#include <QPixmap>
#include <optional>

#include "platform/color_transform.h"
#include "platform/qt/scene_model.h"

namespace lumesca {

// Vector art drawn from a pixmap rendered once per colour transform and device scale,
// so moving and fading it costs one blit a frame.
class ArtItem final : public QGraphicsItem {
public:
    explicit ArtItem(SvgArt art);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Where the art draws, in item units: its hit area.
    // Measured on first use, which parses the SVG file.
    const QRectF& artRect() const;
    // The transform and blend this art ends up with, its ancestors' included.
    void setAppearance(const ColorTransform& ct, bool multiply);
    void setCached(bool cached);

    // The device pixels the art paints through `device` (item to device), when it paints
    // them as an unscaled blit.
    std::optional<QRect> devicePixels(const QTransform& device) const;
    // Whether it paints every one of those pixels opaquely. Renders the art if need be, so
    // that it hides what lies below from its first frame on: ask only of art to be drawn.
    bool paintsOpaque(const QTransform& device);
    // Entirely covered by opaque art above: skipped until uncovered.
    void setCovered(bool covered) { covered_ = covered; }

private:
    const QPixmap& pixmapAt(double scale);
    const QPixmap& untintedAt(double scale);
    void retint(const QImage& untinted);
    QPixmap untinted(double scale) const;
    QString untintedKey(double scale) const;
    QSize pixmapSize(double scale) const;
    void applyCacheMode();

    SvgArt art_;
    ColorTransform ct_;
    bool multiply_ = false;
    bool cached_ = false;
    bool covered_ = false;
    QPixmap pixmap_;
    double pixmapScale_ = 0;
    // Kept with the item: a tint tween re-tints from these pixels every frame, and the
    // shared cache's evictions must not make the SVG render again mid-transition.
    QPixmap untinted_;
    double untintedScale_ = 0;
    QImage tinted_;  // the pixels of pixmap_ while tinted
};

}  // namespace lumesca
