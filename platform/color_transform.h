#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumesca {

// A per-channel colour transform: out = in * mult + offset (channels in 0..255).
// Untinted is mult 1, offset 0; a full tint of colour C is mult 0, offset C.
// Alpha is never changed, so a tint keeps the artwork's shape and transparency.
struct ColorTransform {
    double mult[3] = {1, 1, 1};
    double offset[3] = {0, 0, 0};

    // (1 - amount) x artwork colour + amount x rgb.
    static ColorTransform tint(std::uint32_t rgb, double amount = 1.0);
    bool isIdentity() const;
    // Composition down the tree: apply `inner` first, then this.
    ColorTransform after(const ColorTransform& inner) const;
    ColorTransform lerp(const ColorTransform& to, double t) const;
    bool operator==(const ColorTransform& o) const;
    // The (color, amount) pair that describes a tint-shaped transform, when it is one.
    std::optional<std::pair<std::uint32_t, double>> asTint() const;
};

// "0xrrggbb" (case-insensitive, optional "#") to a 24-bit value; nullopt when malformed.
std::optional<std::uint32_t> parseColorValue(std::string_view text);
// 24-bit value to "0xrrggbb".
std::string formatColorValue(std::uint32_t rgb);

}  // namespace lumesca
