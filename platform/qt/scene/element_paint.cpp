#include "platform/qt/scene/element_paint.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumesca {

namespace {

// Rounds half away from zero, as lround does, without a library call: a tint tween
// fills these tables for every tinted leaf in every frame.
int rounded(double x) { return static_cast<int>(x + (x >= 0 ? 0.5 : -0.5)); }

}  // namespace

void applyColorTransform(const QImage& from, QImage& to, const ColorTransform& ct) {
    // Per channel, in 1/256 units: the scaled channel value and the offset weighed by alpha.
    std::array<std::array<int, 256>, 3> scaled{}, lifted{};
    for (int c = 0; c < 3; ++c) {
        const double scale = ct.mult[c] * 256, lift = ct.offset[c] / 255.0 * 256;
        for (int v = 0; v < 256; ++v) {
            scaled[c][v] = rounded(v * scale);
            lifted[c][v] = rounded(v * lift);
        }
    }
    const auto channel = [&](int c, int value, int alpha) {
        return std::clamp((scaled[c][value] + lifted[c][alpha] + 128) >> 8, 0, alpha);
    };
    // Art is mostly runs of one colour: a pixel like the one before costs no arithmetic.
    QRgb lastIn = 0, lastOut = 0;
    const int width = from.width(), height = from.height();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            const int a = qAlpha(p);
            if (a != 0 && p != lastIn) {
                lastIn = p;
                lastOut = qRgba(channel(0, qRed(p), a), channel(1, qGreen(p), a), channel(2, qBlue(p), a), a);
            }
            out[x] = a == 0 ? p : lastOut;
        }
    }
}

namespace {

// Whether every pixel of 32-bit pixels passes `test`; stops at the first that does not.
template <class Test>
bool allPixels(const QImage& image, Test test) {
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(px, px + width, test)) return false;
    }
    return true;
}

}  // namespace

QImage withOpaqueFormat(QImage image) {
    if (image.hasAlphaChannel() && allPixels(image, [](QRgb p) { return qAlpha(p) == 255; })) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

QPixmap pixmapOf(QImage image) { return QPixmap::fromImage(withOpaqueFormat(std::move(image))); }

bool blank(const QPixmap& pixmap) {
    if (pixmap.isNull()) return true;
    if (!pixmap.hasAlphaChannel()) return false;
    return allPixels(pixmap.toImage(), [](QRgb p) { return qAlpha(p) == 0; });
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
