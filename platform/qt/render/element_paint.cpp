#include "platform/qt/render/element_paint.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumesca {

namespace {

// Rounds half away from zero, as lround does, without a library call: a tint tween
// fills these tables for every tinted picture in every frame.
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

// The colour of the most opaque pixel, unpremultiplied, if every pixel shows it.
std::optional<QColor> flatColor(const QImage& image) {
    QRgb colour = 0;
    allPixels(image, [&](QRgb p) {
        if (qAlpha(p) > qAlpha(colour)) colour = qUnpremultiply(p);
        return true;
    });
    if (qAlpha(colour) == 0) return std::nullopt;
    const bool flat = allPixels(image, [&](QRgb p) {
        const int a = qAlpha(p);
        const auto off = [&](int premultiplied, int channel) { return std::abs(premultiplied * 255 - channel * a) > 255 + 255; };
        return !off(qRed(p), qRed(colour)) && !off(qGreen(p), qGreen(colour)) && !off(qBlue(p), qBlue(colour));
    });
    if (!flat) return std::nullopt;
    return QColor::fromRgb(qRgb(qRed(colour), qGreen(colour), qBlue(colour)));
}

// Opaque runs at least this long are filled, and transparent ones skipped; shorter ones
// are looked up pixel by pixel with the edges around them, which costs less than
// starting a fill.
constexpr int kFilledRun = 8;

// Adds the spans of one row of pixels.
void addSpans(const QRgb* px, int width, int y, FlatArt& art) {
    int stretch = -1;  // where the present stretch of edge pixels began
    const auto endStretch = [&](int end) {
        while (end > stretch && qAlpha(px[end - 1]) == 0) --end;
        if (end > stretch) {
            art.spans.push_back({y, stretch, end - stretch, static_cast<int>(art.alphas.size())});
            for (int x = stretch; x < end; ++x) art.alphas.push_back(static_cast<std::uint8_t>(qAlpha(px[x])));
        }
        stretch = -1;
    };
    for (int x = 0; x < width;) {
        const int alpha = qAlpha(px[x]);
        int end = x + 1;
        while (end < width && qAlpha(px[end]) == alpha) ++end;
        const bool longRun = end - x >= kFilledRun;
        if (alpha == 255 && longRun) {
            if (stretch >= 0) endStretch(x);
            art.spans.push_back({y, x, end - x, -1});
        } else if (alpha == 0 && longRun) {
            if (stretch >= 0) endStretch(x);
        } else if (alpha != 0 && stretch < 0) {
            stretch = x;
        }
        x = end;
    }
    if (stretch >= 0) endStretch(width);
}

}  // namespace

std::optional<FlatArt> flatArt(const QImage& image) {
    auto colour = flatColor(image);
    if (!colour) return std::nullopt;
    FlatArt art{*colour, {}, {}};
    for (int y = 0; y < image.height(); ++y) addSpans(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), y, art);
    return art;
}

AlphaTable premultipliedByAlpha(QRgb colour) {
    AlphaTable table{};
    for (int a = 0; a < 256; ++a) table[a] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a));
    return table;
}

AlphaTable tintedFlatColour(const FlatArt& art, const ColorTransform& ct) {
    return premultipliedByAlpha(transformedColor(art.colour, ct).rgb());
}

void paintFlat(const FlatArt& art, const AlphaTable& table, QImage& to) {
    uchar* bits = to.bits();
    const qsizetype stride = to.bytesPerLine();
    for (const FlatArt::Span& span : art.spans) {
        QRgb* from = reinterpret_cast<QRgb*>(bits + span.y * stride) + span.x;
        if (span.alphas < 0) {
            std::fill_n(from, span.length, table[255]);
            continue;
        }
        const std::uint8_t* alpha = art.alphas.data() + span.alphas;
        for (int i = 0; i < span.length; ++i) from[i] = table[alpha[i]];
    }
}

QRgb sourceOver(QRgb source, QRgb destination) {
    const uint left = 255 - qAlpha(source);
    const auto scaled = [left](uint channels) {  // two 8-bit channels 16 bits apart, times left / 255
        const uint t = channels * left;
        return ((t + ((t >> 8) & 0x00ff00ff) + 0x00800080) >> 8) & 0x00ff00ff;
    };
    return source + (scaled(destination & 0x00ff00ff) | (scaled((destination >> 8) & 0x00ff00ff) << 8));
}

void drawFlat(const FlatArt& art, const AlphaTable& table, QImage& onto, QPoint at, const QRect& clip) {
    uchar* bits = onto.bits();
    const qsizetype stride = onto.bytesPerLine();
    for (const FlatArt::Span& span : art.spans) {
        const int y = at.y() + span.y, left = at.x() + span.x;
        const int from = std::max(left, clip.left()), to = std::min(left + span.length, clip.right() + 1);
        if (y < clip.top() || y > clip.bottom() || from >= to) continue;
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
        if (span.alphas < 0) {
            std::fill(row + from, row + to, table[255]);
            continue;
        }
        // Source-over is exact at alpha 0 and 255 too, so the loop has no branches.
        const std::uint8_t* alpha = art.alphas.data() + span.alphas - left;
        for (int x = from; x < to; ++x) row[x] = sourceOver(table[alpha[x]], row[x]);
    }
}

QImage withOpaqueFormat(QImage image) {
    if (image.hasAlphaChannel() && allPixels(image, [](QRgb p) { return qAlpha(p) == 255; })) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

QPixmap pixmapOf(QImage image) { return QPixmap::fromImage(withOpaqueFormat(std::move(image))); }

QPixmap opaquePixmapOf(QImage image) {
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return QPixmap::fromImage(std::move(image));
}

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
