#include "platform/qt/render/tint_patch.h"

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
        // beside it are kept at least kFilled long: a loop over a few pixels costs more
        // in its set-up than a fill saves.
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
    writeRows(patch, rgb, picture.bits(), picture.bytesPerLine());
}

}  // namespace lumesca
