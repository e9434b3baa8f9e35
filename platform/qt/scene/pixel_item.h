#pragma once
#include <QGraphicsItem>
#include <QImage>
#include <QPixmap>
#include <cmath>
#include <cstdint>

#include "platform/color_transform.h"

namespace lumesca {

// An item drawn from pixels rendered once per device scale and kept with the item. A
// colour transform re-tints those pixels instead of rendering again, so moving, fading and
// tinting cost a blit a frame. The rendering can be done ahead of the frame that needs it.
// The renderer draws it (Graphics View does not paint it by itself).
class PixelItem : public QGraphicsItem {
public:
    PixelItem() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) final {}

    // The transform and blend this item ends up with, its ancestors' included.
    void setAppearance(const ColorTransform& ct, bool multiply);

    // Whether it paints every one of its pixels opaquely through `device`. Renders if need
    // be: ask only of items to be drawn.
    bool paintsOpaque(const QTransform& device);
    // Where the item draws, in item units.
    virtual QRectF drawnRect() const = 0;
    // The device pixels covering `rect` at `scale`; empty past what could ever show.
    static QSize pixelSize(const QRectF& rect, double scale);
    // The whole device pixel a position lands on, halves rounded up on either side of 0:
    // rounding the same wherever it is, a group's parts keep their distances as it slides
    // past the left edge (rounding halves away from 0 would pull them a pixel apart there).
    static double wholePixel(double x) { return std::floor(x + 0.5); }
    static QPoint wholePixel(QPointF p) { return QPoint(deviceInt(wholePixel(p.x())), deviceInt(wholePixel(p.y()))); }
    // A whole position as an int, held far past any device (NaN too) so that the cast
    // stays defined for a scene that puts an element anywhere.
    static int deviceInt(double x) {
        constexpr double kFar = 1 << 24;
        return static_cast<int>(x > -kFar ? (x < kFar ? x : kFar) : -kFar);
    }
    // Renders now what a frame through `device` will draw, so that frame only blits.
    void prepare(const QTransform& device);
    // Whether the pixels a frame at `scale` draws are rendered (untinted at least).
    bool holdsPixelsAt(double scale) const { return !untinted_.isNull() && untintedScale_ == scale; }
    // Lets go of the kept pixels (memory); they render again when next needed.
    void releasePixels();
    // Draws the pixels through the painter's transform and opacity: unscaled at whole
    // device pixels where that transform only scales and moves.
    void blit(QPainter* painter);
    // Draws the pixels at `scale` unscaled with their top left at `at`, through a painter
    // set up for device pixels, at its opacity.
    void blitAt(QPainter* painter, QPoint at, double scale);
    // Counts the changes to what it draws.
    std::uint64_t revision() const { return revision_; }

protected:
    // The untinted pixels at `scale` device pixels per unit, covering drawnRect(); or one
    // pixel, for pixels all of that one colour (a screen's background), drawn as a fill.
    virtual QPixmap render(double scale) const = 0;
    // What it draws changed: the kept pixels go.
    void contentChanged();

private:
    // Makes the pixels a frame at `scale` blits ready: untinted, and tinted if it is.
    void readyAt(double scale);

    std::uint64_t revision_ = 0;
    ColorTransform ct_;
    bool multiply_ = false;
    QPixmap untinted_;
    double untintedScale_ = 0;
    bool blank_ = false;  // all transparent
    bool solid_ = false;  // one pixel standing for all
    // Drawn as an image: a tint tween makes new pixels every frame, and wrapping them in a
    // pixmap each time would copy them.
    QImage tinted_;
    bool tintedValid_ = false;  // tinted_ holds the present transform of untinted_
};

// Device scales this close share one rendering, so a fitted view does not re-render on noise.
double quantizedScale(const QTransform& device);

}  // namespace lumesca
