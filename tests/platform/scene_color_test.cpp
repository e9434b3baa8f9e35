/*
 * Pins down the text form of colours and the arithmetic of colour transforms, where a channel
 * becomes value * mult + offset on a 0 to 255 scale. Tints are built, composed, blended and read
 * back as a colour and a strength, with exact expected numbers.
 */
#include <gtest/gtest.h>

#include "platform/color_transform.h"

namespace lumesca {
namespace {

TEST(SceneColorTest, ParsesColourValuesStrictly) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0xFF00aa", 0xff00aa}, {"0X000001", 0x000001}, {"#336699", 0x336699},
        {"ff00aa", std::nullopt}, {"0xff00a", std::nullopt}, {"0xff00aa0", std::nullopt},
        {"0xgg0000", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt},
    };
    // A prefix of 0x, 0X or # and exactly six hex digits are needed; five or seven give nullopt
    // rather than a padded or cut value.
    for (const auto& c : cases) EXPECT_EQ(parseColorValue(c.text), c.value) << c.text;
    EXPECT_EQ(formatColorValue(0xff00aa), "0xff00aa");
    EXPECT_EQ(formatColorValue(0x000001), "0x000001");
}

TEST(SceneColorTest, TintsComposeAndReadBack) {
    const ColorTransform red = ColorTransform::tint(0xff0000);
    const ColorTransform halfBlue = ColorTransform::tint(0x0000ff, 0.5);
    EXPECT_TRUE(ColorTransform{}.isIdentity());
    EXPECT_TRUE(ColorTransform::tint(0x123456, 0).isIdentity());
    EXPECT_FALSE(red.isIdentity());

    // Red first, then half blue: half red, half blue, whatever the artwork was.
    const ColorTransform both = halfBlue.after(red);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(both.mult[c], 0);
    // Full red leaves mult 0 and offset 255 in this channel; half blue then halves that to 127.5
    // and adds its own 127.5 to blue.
    EXPECT_DOUBLE_EQ(both.offset[0], 127.5);
    EXPECT_DOUBLE_EQ(both.offset[1], 0);
    EXPECT_DOUBLE_EQ(both.offset[2], 127.5);
    EXPECT_EQ(red.after(halfBlue), red) << "a full tint applied last hides the one before";

    EXPECT_EQ(ColorTransform{}.lerp(red, 0.5), ColorTransform::tint(0xff0000, 0.5));
    EXPECT_EQ(red.lerp(halfBlue, 1), halfBlue);

    using Tint = std::optional<std::pair<std::uint32_t, double>>;
    EXPECT_EQ(red.asTint(), (Tint{{0xff0000, 1.0}}));
    EXPECT_EQ(halfBlue.asTint(), (Tint{{0x0000ff, 0.5}}));
    EXPECT_EQ(ColorTransform{}.asTint(), (Tint{{0, 0.0}}));
    ColorTransform uneven;
    uneven.mult[1] = 0.5;
    // A tint scales all channels alike, so unequal multipliers have no single colour and strength
    // to report.
    EXPECT_EQ(uneven.asTint(), std::nullopt);
}

}  // namespace
}  // namespace lumesca
