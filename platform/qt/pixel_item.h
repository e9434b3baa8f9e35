#pragma once
#include <QGraphicsItem>
#include <QImage>
#include <QPixmap>
#include <optional>

#include "platform/color_transform.h"

namespace lumesca {

// An item drawn from pixels rendered once per device scale and kept with the item. A
// colour transform re-tints those pixels instead of rendering again, so moving, fading and
// tinting cost a blit a frame. The rendering can be done ahead of the frame that needs it.
class PixelItem : public QGraphicsItem {
public:
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) final;

    // The transform and blend this item ends up with, its ancestors' included.
    void setAppearance(const ColorTransform& ct, bool multiply);

    // The device pixels it paints through `device` (item to device), when it paints them
    // as an unscaled blit.
    std::optional<QRect> devicePixels(const QTransform& device) const;
    // Whether it paints every one of those pixels opaquely. Renders if need be, so that it
    // hides what lies below from its first frame on: ask only of items to be drawn.
    bool paintsOpaque(const QTransform& device);
    // Entirely covered by opaque items above: skipped until uncovered.
    void setCovered(bool covered) { covered_ = covered; }
    // Renders now what a frame through `device` will draw, so that frame only blits.
    void prepare(const QTransform& device);

protected:
    // Where the item draws, in item units.
    virtual QRectF drawnRect() const = 0;
    // The untinted pixels at `scale` device pixels per unit, covering drawnRect().
    virtual QPixmap render(double scale) const = 0;
    // What it draws changed: the kept pixels go.
    void contentChanged();
    static QSize pixelSize(const QRectF& rect, double scale);

private:
    const QPixmap& pixmapAt(double scale);
    const QPixmap& untintedAt(double scale);
    void retint(const QImage& untinted);

    ColorTransform ct_;
    bool multiply_ = false;
    bool covered_ = false;
    QPixmap pixmap_;  // what paint() blits: the untinted pixels, or the tinted ones
    double pixmapScale_ = 0;
    QPixmap untinted_;
    double untintedScale_ = 0;
    QImage tinted_;  // the pixels of pixmap_ while tinted
};

// Device scales this close share one rendering, so a fitted view does not re-render on noise.
double quantizedScale(const QTransform& device);

}  // namespace lumesca
