/*
 * Does the arithmetic of colour transforms, where a channel becomes value * mult + offset, and
 * converts colours between text and packed 0xrrggbb integers. Transforms can be built from a
 * colour, chained or blended, and asTint recovers the colour and strength when one is a plain
 * tint. Index 0 is red, 1 green and 2 blue; results are not clamped.
 */
#include "platform/color_transform.h"

#include <cmath>
#include <cstdio>

namespace lumesca {

namespace {

// Transforms that differ by less than this are the same on 8-bit channels.
constexpr double kTolerance = 1e-6;

int channel(std::uint32_t rgb, int i) { return static_cast<int>((rgb >> (16 - 8 * i)) & 0xff); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Amount 0.5 of 0x6563cd gives multipliers of 0.5 and offsets 50.5, 49.5 and 102.5.
ColorTransform ColorTransform::tint(std::uint32_t rgb, double amount) {
    ColorTransform ct;
    for (int i = 0; i < 3; ++i) {
        ct.mult[i] = 1.0 - amount;
        ct.offset[i] = amount * channel(rgb, i);
    }
    return ct;
}

bool ColorTransform::isIdentity() const { return *this == ColorTransform{}; }

// inner acts first, so its offset is scaled by this multiplier: inner offset 10, then mult 0.5 and
// offset 20, gives 25.
ColorTransform ColorTransform::after(const ColorTransform& inner) const {
    ColorTransform ct;
    for (int i = 0; i < 3; ++i) {
        ct.mult[i] = inner.mult[i] * mult[i];
        ct.offset[i] = inner.offset[i] * mult[i] + offset[i];
    }
    return ct;
}

ColorTransform ColorTransform::lerp(const ColorTransform& to, double t) const {
    ColorTransform ct;
    for (int i = 0; i < 3; ++i) {
        ct.mult[i] = mult[i] + (to.mult[i] - mult[i]) * t;
        ct.offset[i] = offset[i] + (to.offset[i] - offset[i]) * t;
    }
    return ct;
}

bool ColorTransform::operator==(const ColorTransform& o) const {
    for (int i = 0; i < 3; ++i) {
        if (mult[i] != o.mult[i] || offset[i] != o.offset[i]) return false;
    }
    return true;
}

std::optional<std::pair<std::uint32_t, double>> ColorTransform::asTint() const {
    const double m = mult[0];
    if (std::abs(mult[1] - m) > kTolerance || std::abs(mult[2] - m) > kTolerance) return std::nullopt;
    if (m < -kTolerance || m > 1 + kTolerance) return std::nullopt;
    const double amount = 1.0 - m;
    // With almost no tint the colour cannot be recovered and the division below would blow up, so
    // only near-zero offsets pass, reported as colour 0 at strength 0.
    if (amount < kTolerance) {
        for (double o : offset) {
            if (std::abs(o) > kTolerance) return std::nullopt;
        }
        return std::pair<std::uint32_t, double>{0, 0.0};
    }
    std::uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) {
        // Undoes tint: 50.5 / 0.5 gives 101 again. Results that are not close to a whole number
        // from 0 to 255 are no tint.
        const double c = offset[i] / amount;
        const double rounded = std::round(c);
        if (rounded < 0 || rounded > 255 || std::abs(c - rounded) > 1e-3) return std::nullopt;
        rgb = (rgb << 8) | static_cast<std::uint32_t>(rounded);
    }
    return std::pair<std::uint32_t, double>{rgb, amount};
}

// A prefix and exactly six digits are required: "#6563cd" and "0x6563cd" are equal, "6563cd" and
// "0xfff" are refused.
std::optional<std::uint32_t> parseColorValue(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    } else {
        return std::nullopt;
    }
    if (text.size() != 6) return std::nullopt;
    std::uint32_t rgb = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        rgb = (rgb << 4) | static_cast<std::uint32_t>(d);
    }
    return rgb;
}

std::string formatColorValue(std::uint32_t rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06x", static_cast<unsigned>(rgb & 0xffffff));
    return buf;
}

}  // namespace lumesca
