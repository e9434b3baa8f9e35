#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace lumesca {

// CIELAB under D65.
struct Lab {
    double L = 0, a = 0, b = 0;
};

// 8-bit sRGB to CIELAB (D65).
Lab labFromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
Lab labFromRgb(std::uint32_t rgb);  // 0xRRGGBB
// The CIEDE2000 colour difference (kL = kC = kH = 1).
double ciede2000(const Lab& x, const Lab& y);

// A named colour a measured one may be matched to.
struct NamedColour {
    std::string_view name;
    std::uint32_t rgb;
};
// The option nearest to `colour` by CIEDE2000; the first on a tie. `options` is not empty.
std::string_view nearestOption(const Lab& colour, std::span<const NamedColour> options);

}  // namespace lumesca
