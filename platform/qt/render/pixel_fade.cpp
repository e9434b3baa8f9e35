#include "platform/qt/render/pixel_fade.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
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

// Eight pixels at a time: each byte of the destination next to the source's, multiplied
// by their two weights and added in one instruction, then divided by 127 (x * 258 / 2^15).
__attribute__((target("avx2"))) __m256i weighted(__m256i d, __m256i s, __m256i weightsLow, __m256i weightsHigh) {
    const __m256i by127 = _mm256_set1_epi16(258);
    const __m256i low = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(d, s), weightsLow), by127);
    const __m256i high = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(d, s), weightsHigh), by127);
    return _mm256_packus_epi16(low, high);
}

// Eight translucent pixels `sv` faded over `dv`.
__attribute__((target("avx2"))) __m256i fadedEight(__m256i dv, __m256i sv, int w) {
    const __m256i sourceWeight = _mm256_set1_epi32(w << 8);
    const __m256i weight = _mm256_set1_epi32(w), full = _mm256_set1_epi32(127), half = _mm256_set1_epi32(128);
    __m256i x = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(sv, 24), weight), half);
    x = _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), 8);
    // Per pixel the two weights as a 16-bit word, four times over: one per channel.
    const __m256i word = _mm256_or_si256(_mm256_sub_epi32(full, x), sourceWeight);
    const __m256i twice = _mm256_or_si256(word, _mm256_slli_epi32(word, 16));
    return weighted(dv, sv, _mm256_unpacklo_epi32(twice, twice), _mm256_unpackhi_epi32(twice, twice));
}

// The writers of translucent rows below compose over the pixels `below` and write to `d`:
// the same pixels, or those of a picture under them copied in the same pass, read where they
// are instead of copied first (a copy and then a second pass cost half as long again).

// Small art (a spinner's dots, an icon) has rows of a few pixels more than a multiple of
// eight: the last eight of a row are faded from the destination as it was before the rest,
// so those faded twice come out the same, and no pixel goes one at a time.
__attribute__((target("avx2"))) void fadeTranslucentRow(std::uint32_t* d, const std::uint32_t* below, const std::uint32_t* s,
                                                        int n, int w) {
    if (n < 8) {
        for (int i = 0; i < n; ++i) d[i] = fadedOver(s[i], below[i], w);
        return;
    }
    const __m256i lastD = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + n - 8));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const bool clear = _mm256_testz_si256(sv, sv) != 0;  // leaves the destination as it is
        if (clear && below == d) continue;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), clear ? dv : fadedEight(dv, sv, w));
    }
    const __m256i lastS = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 8));
    if (i < n && _mm256_testz_si256(lastS, lastS) == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), fadedEight(lastD, lastS, w));
    } else if (i < n && below != d) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), lastD);
    }
}

// An opaque source weighs the same in every pixel.
__attribute__((target("avx2"))) void fadeOpaqueRow(std::uint32_t* d, const std::uint32_t* s, int n, int w) {
    const __m256i weights = _mm256_set1_epi16(static_cast<short>((127 - w) | (w << 8)));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), weighted(dv, sv, weights, weights));
    }
    for (; i < n; ++i) d[i] = fadedOver(s[i] | 0xff000000U, d[i], w);
}

// Every pixel of one colour weighs the same: its weights are worked out once.
__attribute__((target("avx2"))) void fadeColourRow(std::uint32_t* d, const std::uint32_t* below, int n, std::uint32_t colour,
                                                   int w) {
    const int x = static_cast<int>(colour >> 24) * w + 128;
    const int word = (127 - ((x + (x >> 8)) >> 8)) | (w << 8);
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(word));
    const __m256i s = _mm256_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), weighted(dv, s, weights, weights));
    }
    for (; i < n; ++i) d[i] = fadedOver(colour, below[i], w);
}

// Source-over at full opacity, rounded as Qt's blend rounds it: per channel the source plus
// d * (255 - its alpha) as t = d * (255 - alpha), (t + (t >> 8) + 128) >> 8.
__attribute__((target("avx2"))) __m256i leftOf(__m256i d, __m256i inverseAlpha) {
    const __m256i t = _mm256_mullo_epi16(d, inverseAlpha);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(128)), 8);
}

__attribute__((target("avx2"))) void overRow(std::uint32_t* d, const std::uint32_t* below, const std::uint32_t* s, int n) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(static_cast<char>(0xff));
    // Each pixel's 255 - alpha as the 16-bit weight of its four channels.
    const __m256i lowAlphas = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,
                                               3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i highAlphas = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,
                                                11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
        const __m256i inverse = _mm256_sub_epi8(ones, sv);
        const __m256i low = leftOf(_mm256_unpacklo_epi8(dv, zero), _mm256_shuffle_epi8(inverse, lowAlphas));
        const __m256i high = leftOf(_mm256_unpackhi_epi8(dv, zero), _mm256_shuffle_epi8(inverse, highAlphas));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_add_epi8(sv, _mm256_packus_epi16(low, high)));
    }
    for (; i < n; ++i) d[i] = sourceOver(s[i], below[i]);
}

// One colour leaves the same share of every destination pixel: a third less work than Qt's
// blend of its pixels, and no reading of them.
__attribute__((target("avx2"))) void overColourRow(std::uint32_t* d, const std::uint32_t* below, int n, std::uint32_t colour) {
    const __m256i zero = _mm256_setzero_si256(), c = _mm256_set1_epi32(static_cast<int>(colour));
    const __m256i inverse = _mm256_set1_epi16(static_cast<short>(255 - (colour >> 24)));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
        const __m256i low = leftOf(_mm256_unpacklo_epi8(dv, zero), inverse);
        const __m256i high = leftOf(_mm256_unpackhi_epi8(dv, zero), inverse);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_add_epi8(c, _mm256_packus_epi16(low, high)));
    }
    for (; i < n; ++i) d[i] = sourceOver(colour, below[i]);
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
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
    if (!hasAvx2() || !(opacity < 1) || (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)) {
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

// Each output pixel from the pixels at the same x, weighed in registers.
__attribute__((target("avx2"))) void fadeStackRow(std::uint32_t* to, const StackRow& row, int n) {
    __m256i pairs[StackRow::kMost];
    for (std::size_t f = 0; f < row.count; ++f) {
        pairs[f] = _mm256_set1_epi16(static_cast<short>((127 - row.weights[f]) | (row.weights[f] << 8)));
    }
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.under + i));
        for (std::size_t f = 0; f < row.count; ++f) {
            v = weighted(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.fades[f] + i)), pairs[f], pairs[f]);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), v);
    }
    for (; i < n; ++i) {
        std::uint32_t v = row.under[i];
        for (std::size_t f = 0; f < row.count; ++f) v = fadedOver(row.fades[f][i] | 0xff000000U, v, row.weights[f]);
        to[i] = v;
    }
}

}  // namespace

bool fadeStackStraight(const RasterTarget& target, const QImage& under, const std::vector<Fade>& fades, QPoint at) {
    if (!hasAvx2() || !isOpaque32(under) || fades.size() > StackRow::kMost) return false;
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

// Which of eight pixels differ from the colour, one bit each.
__attribute__((target("avx2"))) unsigned differing(const std::uint32_t* eight, __m256i colour) {
    const __m256i same = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight)), colour);
    return ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same))) & 0xffU;
}

// One past the last pixel of the row that differs from the colour, where row[first] does.
__attribute__((target("avx2"))) int insideEnd(const std::uint32_t* row, int first, int n, std::uint32_t colour) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
    int to = n;
    for (; to - 8 > first; to -= 8) {
        if (const unsigned d = differing(row + to - 8, c)) return to - 8 + 32 - std::countl_zero(d);
    }
    while (row[to - 1] == colour) --to;
    return to;
}

// Where the colour all around a row's other pixels ends on the left and begins again on the
// right: [from, to). A scrim is millions of pixels at scale 3, looked over eight at a time.
__attribute__((target("avx2"))) std::pair<int, int> insideRunsAvx2(const std::uint32_t* row, int n,
                                                                   std::uint32_t colour) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
    int from = 0;
    for (; from + 8 <= n; from += 8) {
        if (const unsigned d = differing(row + from, c)) {
            from += std::countr_zero(d);
            return {from, insideEnd(row, from, n, colour)};
        }
    }
    while (from < n && row[from] == colour) ++from;
    return {from, from == n ? n : insideEnd(row, from, n, colour)};
}

std::pair<int, int> insideRuns(const std::uint32_t* row, int n, std::uint32_t colour) {
    if (hasAvx2()) return insideRunsAvx2(row, n, colour);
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
    if (!hasAvx2() || pixels.format() != QImage::Format_ARGB32_Premultiplied) return false;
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
