#include "platform/qt/render/pixel_fade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/qt/render/element_paint.h"

namespace lumesca {

namespace {

// Source-over of one premultiplied pixel at weight `w` of 127: each channel becomes
// (d * (127 - round(sa * w / 255)) + s * w) / 127, rounded.
std::uint32_t fadedOver(std::uint32_t s, std::uint32_t d, int w) {
    const int x = static_cast<int>(s >> 24) * w + 128;
    const int wd = 127 - ((x + (x >> 8)) >> 8);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int v = static_cast<int>((d >> shift) & 0xff) * wd + static_cast<int>((s >> shift) & 0xff) * w;
        out |= static_cast<std::uint32_t>(std::min(255, (v * 258 + 16384) >> 15)) << shift;
    }
    return out;
}

// The writers of translucent rows below compose over the pixels `below` and write to `d`:
// the same pixels, or those of a picture under them copied in the same pass, read where they
// are instead of copied first (a copy and then a second pass cost half as long again). Each
// pixel depends on its own two only, so `below` may be `d`. Plain loops over 32-bit words,
// which the compiler vectorizes for whatever processor it builds for.

// A clear source pixel leaves the destination as it is.
void fadeTranslucentRow(std::uint32_t* d, const std::uint32_t* below, const std::uint32_t* s, int n, int w) {
    for (int i = 0; i < n; ++i) d[i] = s[i] == 0 ? below[i] : fadedOver(s[i], below[i], w);
}

// An opaque source weighs the same in every pixel.
void fadeOpaqueRow(std::uint32_t* d, const std::uint32_t* s, int n, int w) {
    for (int i = 0; i < n; ++i) d[i] = fadedOver(s[i] | 0xff000000U, d[i], w);
}

void fadeColourRow(std::uint32_t* d, const std::uint32_t* below, int n, std::uint32_t colour, int w) {
    for (int i = 0; i < n; ++i) d[i] = fadedOver(colour, below[i], w);
}

// Source-over at full opacity, rounded as Qt's blend rounds it.
void overRow(std::uint32_t* d, const std::uint32_t* below, const std::uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = sourceOver(s[i], below[i]);
}

// One colour leaves the same share of every destination pixel: a third less work than Qt's
// blend of its pixels, and no reading of them.
void overColourRow(std::uint32_t* d, const std::uint32_t* below, int n, std::uint32_t colour) {
    for (int i = 0; i < n; ++i) d[i] = sourceOver(colour, below[i]);
}

// The weight of 127 a fade at `opacity` gives the pixels.
int fadeWeight(double opacity) { return static_cast<int>(std::lround(opacity * 127)); }

// An opaque destination stays opaque: the fade's rounding may leave one level off in alpha.
std::uint32_t keptOpaque(const RasterTarget& target) {
    return target.image->format() == QImage::Format_RGB32 ? 0xff000000U : 0;
}

}  // namespace

bool fadeStraight(const RasterTarget& target, const QImage& pixels, QPoint at, double opacity) {
    const QImage::Format format = pixels.format();
    if (!(opacity < 1) || (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)) {
        return false;
    }
    const int w = fadeWeight(opacity);
    if (w == 0) return true;
    const std::uint32_t keepOpaque = keptOpaque(target);
    const bool opaque = format == QImage::Format_RGB32;
    forEachRowOnto(target, pixels, at, [&](std::uint32_t* to, const std::uint32_t* from, int width) {
        if (opaque) {
            fadeOpaqueRow(to, from, width, w);
        } else {
            fadeTranslucentRow(to, to, from, width, w);
        }
        if (keepOpaque != 0) std::for_each(to, to + width, [&](std::uint32_t& p) { p |= keepOpaque; });
    });
    return true;
}

namespace {

bool isOpaque32(const QImage& pixels) { return pixels.format() == QImage::Format_RGB32; }

// The pictures of a stack at one row, bottom up, with the weight of each fade.
struct StackRow {
    static constexpr std::size_t kMost = kMostStackedFades;
    const std::uint32_t* under = nullptr;
    std::array<const std::uint32_t*, kMost> fades{};
    std::array<int, kMost> weights{};
    std::size_t count = 0;
};

// Each output row from the pixels at the same rows, one picture at a time.
void fadeStackRow(std::uint32_t* to, const StackRow& row, int n) {
    std::copy(row.under, row.under + n, to);
    for (std::size_t f = 0; f < row.count; ++f) fadeOpaqueRow(to, row.fades[f], n, row.weights[f]);
}

}  // namespace

bool fadeStackStraight(const RasterTarget& target, const QImage& under, const std::vector<Fade>& fades, QPoint at) {
    if (!isOpaque32(under) || fades.size() > StackRow::kMost) return false;
    StackRow row;
    row.count = fades.size();
    for (std::size_t f = 0; f < fades.size(); ++f) {
        const QImage& pixels = *fades[f].pixels;
        if (!isOpaque32(pixels) || pixels.size() != under.size() || pixels.bytesPerLine() != under.bytesPerLine() ||
            !(fades[f].opacity < 1)) {
            return false;
        }
        row.weights[f] = fadeWeight(fades[f].opacity);
    }
    const QRect onto = QRect(at, under.size()) & target.clip;
    if (onto.isEmpty()) return true;
    const std::uint32_t keepOpaque = keptOpaque(target);
    const qsizetype toStride = target.image->bytesPerLine(), fromStride = under.bytesPerLine();
    const qsizetype first = (onto.top() - at.y()) * fromStride + (onto.left() - at.x()) * 4;
    uchar* to = target.image->bits() + onto.top() * toStride + onto.left() * 4;
    for (int y = 0; y < onto.height(); ++y, to += toStride) {
        const qsizetype offset = first + y * fromStride;
        row.under = reinterpret_cast<const std::uint32_t*>(under.constBits() + offset);
        for (std::size_t f = 0; f < row.count; ++f) {
            row.fades[f] = reinterpret_cast<const std::uint32_t*>(fades[f].pixels->constBits() + offset);
        }
        auto* pixels = reinterpret_cast<std::uint32_t*>(to);
        fadeStackRow(pixels, row, onto.width());
        if (keepOpaque != 0) std::for_each(pixels, pixels + onto.width(), [&](std::uint32_t& p) { p |= keepOpaque; });
    }
    return true;
}

namespace {

// Where the colour all around a row's other pixels ends on the left and begins again on the
// right: [from, to).
std::pair<int, int> insideRuns(const std::uint32_t* row, int n, std::uint32_t colour) {
    int from = 0, to = n;
    while (from < to && row[from] == colour) ++from;
    while (to > from && row[to - 1] == colour) --to;
    return {from, to};
}

}  // namespace

std::optional<Surround> surroundOf(const QImage& pixels) {
    // Small art costs little to fade either way.
    if (pixels.width() < 64 || pixels.height() < 64 || pixels.format() != QImage::Format_ARGB32_Premultiplied) {
        return std::nullopt;
    }
    const int width = pixels.width(), height = pixels.height();
    Surround surround{reinterpret_cast<const QRgb*>(pixels.constScanLine(0))[0], {}};
    const int alpha = qAlpha(surround.colour);
    if (alpha == 0 || alpha == 255) return std::nullopt;  // clear pixels cost nothing, opaque ones are copied
    qsizetype around = 0;
    for (int y = 0; y < height; ++y) {
        const auto [from, to] = insideRuns(reinterpret_cast<const std::uint32_t*>(pixels.constScanLine(y)), width, surround.colour);
        surround.rows.emplace_back(from, to);
        around += width - (to - from);
    }
    if (around * 2 < qsizetype{width} * height) return std::nullopt;
    return surround;
}

bool drawSurroundedStraight(const RasterTarget& target, const QImage& pixels, const Surround& surround, QPoint at,
                            double opacity, const QImage* under) {
    if (pixels.format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (under != nullptr && (!isOpaque32(*under) || under->size() != pixels.size())) return false;
    const bool full = opacity >= 1;
    const int w = full ? 127 : fadeWeight(opacity);
    const QRect onto = QRect(at, pixels.size()) & target.clip;
    if ((w == 0 && under == nullptr) || onto.isEmpty()) return true;
    const std::uint32_t keepOpaque = full ? 0 : keptOpaque(target);  // exact source-over keeps it
    const int left = onto.left() - at.x(), right = left + onto.width();
    const qsizetype toStride = target.image->bytesPerLine(), fromStride = pixels.bytesPerLine();
    uchar* toRow = target.image->bits() + onto.top() * toStride;
    const uchar* fromRow = pixels.constBits() + (onto.top() - at.y()) * fromStride;
    const uchar* underRow = under != nullptr ? under->constBits() + (onto.top() - at.y()) * under->bytesPerLine() : nullptr;
    for (int y = onto.top(); y <= onto.bottom(); ++y, toRow += toStride, fromRow += fromStride) {
        // All indexed by the pixels' own x.
        auto* to = reinterpret_cast<std::uint32_t*>(toRow) + onto.left() - left;
        const auto* from = reinterpret_cast<const std::uint32_t*>(fromRow);
        const std::uint32_t* below = to;
        if (under != nullptr) {
            below = reinterpret_cast<const std::uint32_t*>(underRow);
            underRow += under->bytesPerLine();
        }
        if (w == 0) {
            if (below != to) std::copy(below + left, below + right, to + left);
            continue;
        }
        const auto [inFrom, inTo] = surround.rows[static_cast<std::size_t>(y - at.y())];
        const int a = std::clamp(inFrom, left, right), b = std::clamp(inTo, a, right);
        if (full) {
            overColourRow(to + left, below + left, a - left, surround.colour);
            overRow(to + a, below + a, from + a, b - a);
            overColourRow(to + b, below + b, right - b, surround.colour);
        } else {
            fadeColourRow(to + left, below + left, a - left, surround.colour, w);
            fadeTranslucentRow(to + a, below + a, from + a, b - a, w);
            fadeColourRow(to + b, below + b, right - b, surround.colour, w);
        }
        if (keepOpaque != 0) std::for_each(to + left, to + right, [&](std::uint32_t& p) { p |= keepOpaque; });
    }
    return true;
}

}  // namespace lumesca
