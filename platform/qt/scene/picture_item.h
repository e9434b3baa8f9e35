#pragma once
#include <QImage>
#include <QSizeF>
#include <functional>

#include "platform/qt/scene/pixel_item.h"

namespace lumesca {

// A picture the code paints (a photo) into a box of the scene. It is painted for the
// device pixels it is drawn at, so a frame blits it unscaled; nothing shows without one.
class PictureItem final : public PixelItem {
public:
    // The pixels for a size in device pixels, premultiplied ARGB32 of that size.
    using Painter = std::function<QImage(QSize)>;

    explicit PictureItem(QSizeF box) : box_(box) {}
    QRectF drawnRect() const override { return {QPointF(0, 0), box_}; }
    // A new painter, or none; the picture is painted again for the next frame.
    void setPainter(Painter painter);
    // What the painter paints changed.
    void repaint();
    // The painter's pixels for `size` device pixels: transparent without a painter, or where
    // it paints another size.
    QImage pixelsFor(QSize size) const;

protected:
    QPixmap render(double scale) const override;

private:
    QSizeF box_;
    Painter painter_;
};

}  // namespace lumesca
