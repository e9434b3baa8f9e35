#pragma once
#include "platform/qt/pixel_item.h"
#include "platform/qt/scene_model.h"

namespace lumesca {

// Vector art, rendered from its SVG once per device scale.
class ArtItem final : public PixelItem {
public:
    explicit ArtItem(SvgArt art);

    // Where the art draws, in item units: its hit area.
    // Measured on first use, which parses the SVG file.
    const QRectF& artRect() const;
    SvgDocument& document() const { return *art_.document; }

    QRectF drawnRect() const override { return artRect(); }

protected:
    QPixmap render(double scale) const override;

private:
    QString cacheKey(double scale) const;

    SvgArt art_;
};

}  // namespace lumesca
