#include "platform/qt/render/raster_target.h"

#include <QPaintEngine>
#include <QRegion>

namespace lumesca {

namespace {

// The painter's clip is told in its present units, as whole numbers: asked with those
// units set to device pixels, it comes without rounding.
QRegion clipInDevicePixels(QPainter& painter) {
    const QTransform world = painter.worldTransform();
    const QTransform deviceAdds = world.inverted() * painter.deviceTransform();  // its pixel ratio, say
    painter.setWorldTransform(deviceAdds.inverted());
    QRegion clip = painter.clipRegion();
    painter.setWorldTransform(world);
    return clip;
}

}  // namespace

std::optional<RasterTarget> rasterTargetOf(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return std::nullopt;
    auto* image = dynamic_cast<QImage*>(engine->paintDevice());
    // A shared image would detach on the first write, away from the buffer the painter fills.
    if (image == nullptr || !image->isDetached()) return std::nullopt;
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) {
        return std::nullopt;
    }
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) return std::nullopt;
    QRegion clip(image->rect());
    if (!engine->systemClip().isEmpty()) clip &= engine->systemClip();
    if (painter.hasClipping()) clip &= clipInDevicePixels(painter);
    if (clip.rectCount() != 1) return std::nullopt;
    return RasterTarget{image, clip.boundingRect()};
}

void writePixels(QPixmap& pixmap, const std::function<void(QImage&)>& write) {
    {
        QPainter painter(&pixmap);
        if (const auto target = rasterTargetOf(painter)) {
            write(*target->image);
            return;
        }
    }
    const bool opaque = !pixmap.hasAlphaChannel();
    QImage image = pixmap.toImage().convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    write(image);
    pixmap = QPixmap::fromImage(std::move(image));
}

}  // namespace lumesca
