/*
 * Pixel work on 32-bit premultiplied images: tinting, spotting art of a single colour, and drawing
 * such art. General art is tinted pixel by pixel through tables. Art of one colour is reduced to
 * that colour plus runs of equal alpha, so a tint only needs a new table of 256 pixels, which
 * paintFlat or drawFlat then lays down run by run.
 */
#include "platform/qt/element_paint.h"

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
            // With mult 0.5 and offset 51, a channel of 100 at alpha 200 gives 12800 here and
            // 10240 below; channel() adds 128 to round, shifts by 8 and gets 90.
            scaled[c][v] = rounded(v * scale);
            lifted[c][v] = rounded(v * lift);
        }
    }
    const auto channel = [&](int c, int value, int alpha) {
        // A premultiplied channel may not exceed its alpha, hence the upper bound.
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
            // Transparent pixels bypass the memo, so its initial zero can never match a pixel that
            // needs computing.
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
        // The highest alpha loses least to rounding when unpremultiplied, so that pixel sets the
        // reference; returning true keeps the scan going to the end.
        if (qAlpha(p) > qAlpha(colour)) colour = qUnpremultiply(p);
        return true;
    });
    if (qAlpha(colour) == 0) return std::nullopt;
    const bool flat = allPixels(image, [&](QRgb p) {
        const int a = qAlpha(p);
        // Compares in units of 1/255 and allows two steps of a premultiplied channel: for channel
        // 200 at alpha 100 the exact value is 78.4, and 77 to 80 pass.
        const auto off = [&](int premultiplied, int channel) { return std::abs(premultiplied * 255 - channel * a) > 255 + 255; };
        return !off(qRed(p), qRed(colour)) && !off(qGreen(p), qGreen(colour)) && !off(qBlue(p), qBlue(colour));
    });
    if (!flat) return std::nullopt;
    return QColor::fromRgb(qRgb(qRed(colour), qGreen(colour), qBlue(colour)));
}

// Splits each row into stretches of equal alpha, leaving out transparent ones: alphas 0 0 255 255
// 128 give a run of two at x 2 and a run of one at x 4. Runs never cross rows.
std::vector<FlatArt::Run> alphaRuns(const QImage& image) {
    std::vector<FlatArt::Run> runs;
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width;) {
            const int alpha = qAlpha(px[x]);
            int end = x + 1;
            while (end < width && qAlpha(px[end]) == alpha) ++end;
            if (alpha != 0) runs.push_back({y, x, end - x, alpha});
            x = end;
        }
    }
    return runs;
}

}  // namespace

std::optional<FlatArt> flatArt(const QImage& image) {
    auto colour = flatColor(image);
    if (!colour) return std::nullopt;
    return FlatArt{*colour, alphaRuns(image)};
}

AlphaTable premultipliedByAlpha(QRgb colour) {
    AlphaTable table{};
    for (int a = 0; a < 256; ++a) table[a] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a));
    return table;
}

// Transforms the colour before premultiplying, so the runs stay as they are and one FlatArt serves
// any tint.
AlphaTable tintedFlatColour(const FlatArt& art, const ColorTransform& ct) {
    return premultipliedByAlpha(transformedColor(art.colour, ct).rgb());
}

// Writes only where there are runs, so the pixels between them must already be transparent in
// `to`. Nothing is clipped: `to` has to be at least as large as the image the runs came from.
void paintFlat(const FlatArt& art, const AlphaTable& table, QImage& to) {
    uchar* bits = to.bits();
    const qsizetype stride = to.bytesPerLine();
    for (const FlatArt::Run& run : art.runs) {
        auto* row = reinterpret_cast<QRgb*>(bits + run.y * stride);
        std::fill_n(row + run.x, run.length, table[run.alpha]);
    }
}

namespace {

// Premultiplied source-over: the source plus what its alpha leaves of the destination.
QRgb over(QRgb source, QRgb destination) {
    const uint left = 255 - qAlpha(source);
    const auto scaled = [left](uint channels) {  // two 8-bit channels 16 bits apart, times left / 255
        // Divides by 255 with rounding, without a division: 200 times a left of 127 is 25400 and
        // comes out as 100. Each product stays below 65536, so the two channels do not carry into
        // each other.
        const uint t = channels * left + 0x00800080;
        return ((t + ((t >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
    };
    return source + (scaled(destination & 0x00ff00ff) | (scaled((destination >> 8) & 0x00ff00ff) << 8));
}

}  // namespace

// Blends the art with its top left corner at `at`, limited to `clip`, which must lie within `onto`
// because rows are addressed without a further check.
void drawFlat(const FlatArt& art, const AlphaTable& table, QImage& onto, QPoint at, const QRect& clip) {
    uchar* bits = onto.bits();
    const qsizetype stride = onto.bytesPerLine();
    for (const FlatArt::Run& run : art.runs) {
        const int y = at.y() + run.y;
        // QRect's right() is the last pixel inside, so one is added to make `to` exclusive; a run
        // wholly outside ends up with from >= to.
        const int from = std::max(at.x() + run.x, clip.left()), to = std::min(at.x() + run.x + run.length, clip.right() + 1);
        if (y < clip.top() || y > clip.bottom() || from >= to) continue;
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
        const QRgb pixel = table[run.alpha];
        if (run.alpha == 255) {
            std::fill(row + from, row + to, pixel);
        } else {
            for (QRgb* p = row + from; p != row + to; ++p) *p = over(pixel, *p);
        }
    }
}

QPixmap pixmapOf(QImage image) {
    // Relabels the pixels without converting them, which holds because premultiplied and plain
    // values are equal at alpha 255.
    if (allPixels(image, [](QRgb p) { return qAlpha(p) == 255; })) image.reinterpretAsFormat(QImage::Format_RGB32);
    return QPixmap::fromImage(std::move(image));
}

bool blank(const QPixmap& pixmap) {
    if (pixmap.isNull()) return true;
    // Answers from the format first, since toImage may have to copy the pixels.
    if (!pixmap.hasAlphaChannel()) return false;
    return allPixels(pixmap.toImage(), [](QRgb p) { return qAlpha(p) == 0; });
}

QColor transformedColor(const QColor& color, const ColorTransform& ct) {
    const int in[3] = {color.red(), color.green(), color.blue()};
    int out[3];
    for (int c = 0; c < 3; ++c) {
        // Works on a plain, not premultiplied, channel, so the offset is not weighed by alpha: 200
        // with mult 0.5 and offset 51 gives 151.
        out[c] = std::clamp(static_cast<int>(std::lround(in[c] * ct.mult[c] + ct.offset[c])), 0, 255);
    }
    return QColor(out[0], out[1], out[2], color.alpha());
}

}  // namespace lumesca
