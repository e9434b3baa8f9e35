#include "platform/qt/element_paint.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumesca {

void applyColorTransform(QImage& image, const ColorTransform& ct) {
    if (ct.isIdentity() || image.depth() != 32) return;
    // Per channel, in 1/256 units: the scaled channel value and the offset weighed by alpha.
    std::array<std::array<int, 256>, 3> scaled{}, lifted{};
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            scaled[c][v] = static_cast<int>(std::lround(v * ct.mult[c] * 256));
            lifted[c][v] = static_cast<int>(std::lround(ct.offset[c] * v / 255.0 * 256));
        }
    }
    const auto channel = [&](int c, int value, int alpha) {
        return std::clamp((scaled[c][value] + lifted[c][alpha] + 128) >> 8, 0, alpha);
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = px[x];
            const int a = qAlpha(p);
            if (a == 0) continue;
            px[x] = qRgba(channel(0, qRed(p), a), channel(1, qGreen(p), a), channel(2, qBlue(p), a), a);
        }
    }
}

QColor transformedColor(const QColor& color, const ColorTransform& ct) {
    const int in[3] = {color.red(), color.green(), color.blue()};
    int out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = std::clamp(static_cast<int>(std::lround(in[c] * ct.mult[c] + ct.offset[c])), 0, 255);
    }
    return QColor(out[0], out[1], out[2], color.alpha());
}

}  // namespace lumesca
