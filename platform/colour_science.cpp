/*
 * Turns 8-bit sRGB colours into CIELAB and measures how different two of them look with the
 * CIEDE2000 formula. A colour goes through linear light and XYZ to Lab; nearestOption() converts
 * each candidate that way and keeps the one with the smallest difference. The functions hold no
 * state, and angles are in degrees except inside the trigonometric calls.
 */
#include "platform/colour_science.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumesca {
namespace {

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB gamma, which has a straight piece near black: 128 gives about 0.216, 255
    // gives 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labCurve(double t) {
    constexpr double e = 216.0 / 24389, k = 24389.0 / 27;
    // The straight line replaces the cube root near zero, where that is too steep. Both give 6/29
    // at e, so the curve has no jump.
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}

double degrees(double radians) { return radians * 180 / std::numbers::pi; }
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Hue angle in degrees, 0 to 360; 0 for a neutral colour.
double hueOf(double b, double a) {
    if (a == 0 && b == 0) return 0;
    const double h = degrees(std::atan2(b, a));
    // atan2 gives -180 to 180, so -90 becomes 270.
    return h < 0 ? h + 360 : h;
}

}  // namespace

Lab labFromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double R = linear(r), G = linear(g), B = linear(b);
    // sRGB to XYZ, relative to the D65 white.
    const double x = (0.4124564 * R + 0.3575761 * G + 0.1804375 * B) / 0.95047;
    const double y = 0.2126729 * R + 0.7151522 * G + 0.0721750 * B;
    const double z = (0.0193339 * R + 0.1191920 * G + 0.9503041 * B) / 1.08883;
    const double fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Lab labFromRgb(std::uint32_t rgb) {
    // The casts keep the low 8 bits of each shift: 0x8040C0 splits into 0x80, 0x40 and 0xC0.
    return labFromRgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                      static_cast<std::uint8_t>(rgb));
}

double ciede2000(const Lab& x, const Lab& y) {
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    // Stretches the a axis for greyish colours: g is near 0.5 at low chroma and fades to 0 at
    // high.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double cp1 = std::hypot(a1, x.b), cp2 = std::hypot(a2, y.b);
    const double hp1 = hueOf(x.b, a1), hp2 = hueOf(y.b, a2);

    const double dL = y.L - x.L;
    const double dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = hp2 - hp1;
        // Takes the short way round the circle: from 350 to 10 is -340, made 20. With a neutral
        // colour, which has no hue, dh stays 0.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));

    const double lMean = (x.L + y.L) / 2;
    const double cpMean = (cp1 + cp2) / 2;
    double hMean = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        // Hues over 180 apart are averaged across 0: 350 and 20 give (370 - 360) / 2 = 5, not 185.
        // With a neutral colour the sum stands, being the other's hue.
        if (std::abs(hp1 - hp2) <= 180)
            hMean /= 2;
        else
            hMean = hMean < 360 ? (hMean + 360) / 2 : (hMean - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean)) +
                     0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cpMean7 = std::pow(cpMean, 7);
    const double rc = 2 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    // Links the chroma and hue terms, noticeably only for saturated colours with a hue near 275,
    // the blues.
    const double rt = -std::sin(radians(2 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

std::string_view nearestOption(const Lab& colour, std::span<const NamedColour> options) {
    // min_element keeps the first of equals. On an empty span it returns the end, which must not
    // be read.
    const auto nearest = std::min_element(options.begin(), options.end(), [&](const NamedColour& p, const NamedColour& q) {
        return ciede2000(colour, labFromRgb(p.rgb)) < ciede2000(colour, labFromRgb(q.rgb));
    });
    return nearest->name;
}

}  // namespace lumesca
