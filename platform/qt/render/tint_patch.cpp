#include "platform/qt/render/tint_patch.h"

#include <immintrin.h>

#include <algorithm>

namespace lumesca {

namespace {

// How far white lifts each colour channel above black (never below it, but for rounding);
// alpha is the same in both.
std::uint32_t lift(std::uint32_t black, std::uint32_t white) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int by = static_cast<int>(white >> shift & 0xff) - static_cast<int>(black >> shift & 0xff);
        out |= static_cast<std::uint32_t>(std::max(by, 0)) << shift;
    }
    return out;
}

// Runs at least this long where the leaf shows as it is are filled.
constexpr int kFilled = 8;

// The longest run in [from, to) where black and white show as they are.
std::pair<int, int> longestRun(const std::uint32_t* black, const std::uint32_t* white, int from, int to) {
    std::pair<int, int> longest{from, from};
    for (int x = from; x < to;) {
        int end = x;
        while (end < to && black[end] == 0xff000000U && white[end] == 0xffffffffU) ++end;
        if (end - x > longest.second - longest.first) longest = {x, end};
        x = end + 1;
    }
    return longest;
}

}  // namespace

TintPatch tintPatchFrom(const QImage& black, const QImage& white, QPoint at) {
    TintPatch patch;
    patch.rect = QRect(at, black.size());
    for (int y = 0; y < black.height(); ++y) {
        const auto* b = reinterpret_cast<const std::uint32_t*>(black.constScanLine(y));
        const auto* w = reinterpret_cast<const std::uint32_t*>(white.constScanLine(y));
        int from = 0, to = black.width();
        while (from < to && b[from] == w[from]) ++from;
        while (to > from && b[to - 1] == w[to - 1]) --to;
        if (from == to) continue;  // the leaf does not show in this row
        // Where the leaf shows as it is, most of a row often, it is a fill. The stretches
        // beside it are written eight pixels at a time, so none is made shorter than that.
        auto [fillFrom, fillTo] = longestRun(b, w, from, to);
        if (fillFrom > from) fillFrom = std::min(std::max(fillFrom, from + kFilled), fillTo);
        if (fillTo < to) fillTo = std::max(std::min(fillTo, to - kFilled), fillFrom);
        const auto add = [&](int x0, int x1) {
            if (x0 >= x1) return;
            patch.rows.push_back({at.y() + y, at.x() + x0, x1 - x0, static_cast<int>(patch.base.size())});
            for (int x = x0; x < x1; ++x) {
                patch.base.push_back(b[x]);
                patch.weight.push_back(lift(b[x], w[x]));
            }
        };
        if (fillTo - fillFrom < kFilled) {
            add(from, to);
            continue;
        }
        add(from, fillFrom);
        patch.rows.push_back({at.y() + y, at.x() + fillFrom, fillTo - fillFrom, -1});
        add(fillTo, to);
    }
    return patch;
}

namespace {

// x / 255, rounded, for x up to 255 * 255: (x + 128) * 257 / 65536.
std::uint32_t channel(std::uint32_t base, std::uint32_t weight, std::uint32_t colour, int shift) {
    const std::uint32_t x = ((weight >> shift) & 0xff) * ((colour >> shift) & 0xff) + 128;
    return (base >> shift & 0xff) + ((x * 257) >> 16);
}

void writeRow(std::uint32_t* to, const std::uint32_t* base, const std::uint32_t* weight, int n, std::uint32_t colour) {
    for (int i = 0; i < n; ++i) {
        to[i] = (base[i] & 0xff000000U) | channel(base[i], weight[i], colour, 16) << 16 |
                channel(base[i], weight[i], colour, 8) << 8 | channel(base[i], weight[i], colour, 0);
    }
}

// Eight pixels, each channel widened to 16 bits; the sums stay within a byte.
__attribute__((target("avx2"))) void writeEight(std::uint32_t* to, const std::uint32_t* base, const std::uint32_t* weight,
                                                __m256i colour) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(128), by257 = _mm256_set1_epi16(257);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight));
    const __m256i low = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(w, zero), colour), half), by257);
    const __m256i high = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(w, zero), colour), half), by257);
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_add_epi8(b, _mm256_packus_epi16(low, high)));
}

// A row's last eight pixels are written last, over some already written with the same
// values: a pixel does not depend on what was there.
__attribute__((target("avx2"))) void writeRowAvx2(std::uint32_t* to, const std::uint32_t* base,
                                                  const std::uint32_t* weight, int n, std::uint32_t rgb, __m256i colour) {
    if (n < 8) {
        writeRow(to, base, weight, n, rgb);
        return;
    }
    for (int i = 0; i + 8 < n; i += 8) writeEight(to + i, base + i, weight + i, colour);
    writeEight(to + n - 8, base + n - 8, weight + n - 8, colour);
}

// Filled stretches are at least eight pixels long: the last eight go last, over some
// already filled.
static_assert(kFilled >= 8);
__attribute__((target("avx2"))) void fillRowAvx2(std::uint32_t* to, int n, __m256i pixel) {
    for (int i = 0; i + 8 < n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), pixel);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n - 8), pixel);
}

// A patch has hundreds of short rows: all of them in one function, with the colour
// widened once.
__attribute__((target("avx2"))) void writeRowsAvx2(const TintPatch& patch, std::uint32_t rgb, uchar* bits,
                                                   qsizetype stride) {
    const __m256i filled = _mm256_set1_epi32(static_cast<int>(rgb | 0xff000000U));
    const __m256i colour = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(rgb & 0x00ffffffU)), _mm256_setzero_si256());
    for (const TintPatch::Row& row : patch.rows) {
        auto* to = reinterpret_cast<std::uint32_t*>(bits + row.y * stride) + row.x;
        if (row.at < 0) {
            fillRowAvx2(to, row.length, filled);
        } else {
            writeRowAvx2(to, patch.base.data() + row.at, patch.weight.data() + row.at, row.length, rgb, colour);
        }
    }
}

void writeRows(const TintPatch& patch, std::uint32_t rgb, uchar* bits, qsizetype stride) {
    for (const TintPatch::Row& row : patch.rows) {
        auto* to = reinterpret_cast<std::uint32_t*>(bits + row.y * stride) + row.x;
        if (row.at < 0) {
            std::fill_n(to, row.length, rgb | 0xff000000U);
        } else {
            writeRow(to, patch.base.data() + row.at, patch.weight.data() + row.at, row.length, rgb);
        }
    }
}

}  // namespace

void writeTintPatch(const TintPatch& patch, std::uint32_t rgb, QImage& picture) {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2) {
        writeRowsAvx2(patch, rgb, picture.bits(), picture.bytesPerLine());
    } else {
        writeRows(patch, rgb, picture.bits(), picture.bytesPerLine());
    }
}

}  // namespace lumesca
