#pragma once
#include <QGraphicsItem>
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <optional>

#include "platform/color_transform.h"
#include "platform/qt/render/element_paint.h"
#include "platform/qt/render/pixel_fade.h"
#include "platform/qt/render/raster_target.h"

namespace lumesca {

// An item drawn from pixels rendered once per device scale and kept with the item. A
// colour transform re-tints those pixels instead of rendering again, so moving, fading and
// tinting cost a blit a frame. The rendering can be done ahead of the frame that needs it.
// The scene's frame plan draws it (Graphics View does not paint it by itself).
class PixelItem : public QGraphicsItem {
public:
    PixelItem() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) final {}

    // The transform and blend this item ends up with, its ancestors' included.
    void setAppearance(const ColorTransform& ct, bool multiply);

    // The device pixels it paints through `device` (item to device), when it paints them
    // as an unscaled blit.
    std::optional<QRect> devicePixels(const QTransform& device) const;
    // Whether it paints every one of those pixels opaquely. Renders if need be, so that it
    // hides what lies below from its first frame on: ask only of items to be drawn.
    bool paintsOpaque(const QTransform& device);
    bool multiplies() const { return multiply_; }
    // Whether its pixels at the last scale it was readied for are all transparent.
    bool blank() const { return blank_; }
    // Where the item draws, in item units.
    virtual QRectF drawnRect() const = 0;
    // The device pixels covering `rect` at `scale`; empty past what could ever show.
    static QSize pixelSize(const QRectF& rect, double scale);
    // Renders now what a frame through `device` will draw, so that frame only blits.
    void prepare(const QTransform& device);
    // Lets go of the kept pixels (memory); they render again when next needed.
    void releasePixels();
    bool holdsPixels() const { return !untinted_.isNull(); }
    // Draws the pixels through the painter's transform and opacity.
    void blit(QPainter* painter);
    // Draws the pixels at `scale` unscaled with their top left at `at`, through a painter
    // set up for device pixels, at its opacity; it saves and sets no other state, so a frame
    // of many parts costs little more than their pixels. `target`, if known, is the
    // painter's raster target: most pixels are written straight into it.
    void blitAt(QPainter* painter, const RasterTarget* target, QPoint at, double scale);
    // The pixels a blit at `scale` copies or fades as they are (opaque, untinted, not
    // multiplied), readied where `visible` of them is drawn; none for other pixels.
    std::optional<QImage> opaqueStraightPixels(double scale, const QRect& visible);
    // Draws as blitAt would at `opacity`, over opaque `under` of its size copied there first,
    // in one pass where it can (pixels of one translucent colour all around the rest, a
    // scrim); false, having drawn nothing, where it cannot.
    bool blitOverAt(const RasterTarget& target, const QImage& under, QPoint at, double scale, double opacity);
    // Counts the changes to what it draws.
    std::uint64_t revision() const { return revision_; }
    // Counts the changes to its pixels before its colour transform.
    std::uint64_t shapeRevision() const { return shapeRevision_; }
    const ColorTransform& appearance() const { return ct_; }
    // The colour of its pixels at `scale` before its colour transform, if they are flat art.
    std::optional<QColor> flatColourAt(double scale);
    // Draws as blit() does, as if its colour transform were `ct`.
    void blitAs(QPainter* painter, const ColorTransform& ct);

protected:
    // The untinted pixels at `scale` device pixels per unit, covering drawnRect().
    virtual QPixmap render(double scale) const = 0;
    // True when render() gives the same pixels at a scale every time until contentChanged(),
    // so that what is known of them outlives the pixels themselves.
    virtual bool rendersAlike() const { return false; }
    // What it draws changed: the kept pixels go.
    void contentChanged();
    // A frame is needed to show a change.
    void changed();
    // It draws otherwise, without a change to its pixels.
    void drawsOtherwise() { ++revision_; }
    // Brings kept pixels up to date before they are drawn, where `visible` of them (all,
    // without) is; true if any changed. A group's picture re-tints the leaves it holds.
    virtual bool refresh(QPixmap& /*pixels*/, const std::optional<QRect>& /*visible*/) { return false; }

private:
    // Makes the pixels a frame at `scale` blits ready, where `visible` of them is drawn:
    // untinted, and tinted if it is.
    void readyAt(double scale, const std::optional<QRect>& visible = std::nullopt);
    // Draws the pixels at `scale` over `drawn` (item units) through the painter's transform.
    void blitScaled(QPainter* painter, const QRectF& drawn, double scale);
    const QPixmap& untintedAt(double scale);
    void learnFacts(double scale);
    // Tinted pixels of the size of the untinted ones, transparent, unless they already are.
    void fitTinted(const QImage& untinted);
    // The pixels of the present tint (after readyAt).
    const QImage& tintedPixels();
    // Draws tinted flat art straight into the target's pixels at `at`, if it can.
    bool drawsFlatStraight(const RasterTarget& target, QPoint at, double opacity);

    std::uint64_t revision_ = 0;
    std::uint64_t shapeRevision_ = 0;
    ColorTransform ct_;
    bool multiply_ = false;
    QPixmap untinted_;
    double untintedScale_ = 0;
    // What the untinted pixels were like when last rendered, at factsAt_ (0: not known),
    // and which pixels those were (their cache key) where they may render otherwise.
    bool blank_ = false;   // all transparent
    bool opaque_ = false;  // all opaque
    double factsAt_ = 0;
    qint64 factsOf_ = 0;
    std::optional<Surround> surround_;  // of the untinted pixels, if they have one
    // The untinted pixels as flat art, if they are; unknown until first tinted.
    std::optional<std::optional<FlatArt>> flat_;
    AlphaTable flatTable_{};  // flat art's colour through the present transform
    // Drawn as an image: a tint tween makes new pixels every frame, and wrapping them in a
    // pixmap each time would copy them.
    QImage tinted_;
    // The present transform of the present untinted_ is made: flatTable_ for flat art,
    // tinted_ for other art.
    bool tintedValid_ = false;
    bool flatPixelsValid_ = false;  // tinted_ holds flat art in flatTable_'s colours
};

// Device scales this close share one rendering, so a fitted view does not re-render on noise.
double quantizedScale(const QTransform& device);

}  // namespace lumesca
