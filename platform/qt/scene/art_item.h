#pragma once
#include <QImage>
#include <future>

#include "platform/qt/scene/pixel_item.h"
#include "platform/qt/scene/scene_model.h"

namespace lumesca {

// Vector art, rendered from its SVG once per device scale.
class ArtItem final : public PixelItem {
public:
    explicit ArtItem(SvgArt art);

    // Where the art draws, in item units: its hit area.
    // Measured on first use, which parses the SVG file.
    const QRectF& artRect() const;
    SvgDocument& document() const { return *art_.document; }
    const SvgArt& art() const { return art_; }

    QRectF drawnRect() const override { return artRect(); }

    // Its pixels at `scale` are being rendered elsewhere (render_ahead.h): a rendering at that
    // scale takes them instead of rendering, waiting for them if need be.
    void expectRendered(double scale, std::future<QImage> pixels);

protected:
    QPixmap render(double scale) const override;

private:
    // The pixels rendered elsewhere for `scale`, if any; a null image otherwise.
    QImage takeRendered(double scale) const;

    SvgArt art_;
    mutable const QRectF* artRect_ = nullptr;  // the document keeps each placement it measured
    mutable std::future<QImage> ahead_;
    double aheadScale_ = 0;
};

// The premultiplied pixels of `elementId` of `document` (empty: the whole document) at
// `scale` device pixels per unit, covering where it draws.
QImage renderArt(SvgDocument& document, const QString& elementId, double scale);

}  // namespace lumesca
