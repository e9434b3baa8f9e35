/*
 * Turns pixel colours into contrast ratios, and renders a scene to an image whose pixels can be
 * measured that way.
 */
#include "tests/support/contrast.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/qt/render/scene_access.h"

namespace lumesca::test {

double luminance(QRgb colour) {
    // Undoes the sRGB curve: values up to 10 of 255 take the linear branch.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    // Putting the brighter on top makes the arguments interchangeable; black and white give 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage drawnFrame(const Scene& scene, int scale) {
    QImage image(static_cast<int>(Scene::width) * scale, static_cast<int>(Scene::height) * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawScene(scene, painter, QRectF(0, 0, image.width(), image.height()));
    return image;
}

}  // namespace lumesca::test
