#include "platform/qt/photo/makeup_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace lumesca::photo {

namespace {

enum class Mode { Normal, Multiply, SoftLight, Screen };

// One coat of a product: where, how it mixes with the skin, and how strongly.
struct Coat {
    int slot;  // in Makeup's order
    Region region;
    Mode mode;
    double opacity;
};

// Bottom to top. Multiply and soft light keep the skin's shading and texture; a coat of
// the colour itself at a low opacity moves the shade towards the product's.
constexpr std::array<Coat, 11> kCoats{{
    {0, Region::FaceVeil, Mode::Normal, 0.12},
    {2, Region::Crease, Mode::Multiply, 0.35},
    {1, Region::Lids, Mode::Multiply, 0.55},
    {5, Region::Cheeks, Mode::SoftLight, 0.6},
    {5, Region::Cheeks, Mode::Normal, 0.18},
    {4, Region::Lashes, Mode::Multiply, 0.75},
    {3, Region::LashLine, Mode::Normal, 0.8},
    {8, Region::Lips, Mode::SoftLight, 0.7},
    {8, Region::Lips, Mode::Normal, 0.45},
    {6, Region::LipEdge, Mode::Normal, 0.55},
    {7, Region::LipHighlight, Mode::Screen, 0.45},
}};

double softLight(double d, double s) {
    if (s <= 0.5) return d - (1 - 2 * s) * d * (1 - d);
    const double lifted = d <= 0.25 ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
    return d + (2 * s - 1) * (lifted - d);
}

double mixed(Mode mode, double d, double s) {
    switch (mode) {
    case Mode::Normal: return s;
    case Mode::Multiply: return d * s;
    case Mode::SoftLight: return softLight(d, s);
    case Mode::Screen: return d + s - d * s;
    }
    return d;
}

// Per channel (blue, green, red as they lie in memory): the mixed value for every value below.
using Table = std::array<std::array<std::int16_t, 256>, 3>;

Table tableFor(Mode mode, std::uint32_t rgb) {
    Table t{};
    const std::array<double, 3> source{(rgb & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, ((rgb >> 16) & 0xff) / 255.0};
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 256; ++d)
            t[c][d] = static_cast<std::int16_t>(std::lround(mixed(mode, d / 255.0, source[c]) * 255) - d);
    return t;
}

void apply(QImage& image, const Coverage& cover, const Table& table, double opacity, int fromX) {
    const int weight = static_cast<int>(std::lround(opacity * 256));
    const int left = std::max(cover.rect.left(), fromX);
    for (int y = cover.rect.top(); y <= cover.rect.bottom(); ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(image.scanLine(y));
        const uchar* alpha = cover.alpha.constScanLine(y - cover.rect.top()) - cover.rect.left();
        for (int x = left; x <= cover.rect.right(); ++x) {
            const int w = alpha[x] * weight;  // up to 255 * 256
            if (w == 0) continue;
            std::uint8_t* px = row + 4 * x;
            for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(px[c] + ((table[c][px[c]] * w) >> 16));
        }
    }
}

}  // namespace

void paintMakeup(QImage& image, const FaceRegions& regions, const Makeup& makeup, int fromX) {
    for (const Coat& coat : kCoats) {
        const MakeupLayer& layer = makeup[coat.slot];
        if (!layer.shown) continue;
        apply(image, regions[coat.region], tableFor(coat.mode, layer.rgb), coat.opacity, fromX);
    }
}

}  // namespace lumesca::photo
