// sRGB to CIELAB and the CIEDE2000 difference against published reference values.
#include <gtest/gtest.h>

#include "platform/colour_science.h"

namespace lumesca {
namespace {

// Pairs from the CIEDE2000 test data of Sharma, Wu and Dalal (2005): hue wrap-around,
// the blue region's rotation term, neutral colours, large differences.
TEST(ColourScience, Ciede2000MatchesTheReferenceData) {
    struct Pair {
        Lab x, y;
        double expected;
    };
    // The fourth and fifth pairs differ by 0.0002 in one b, yet their results are 0.04 apart: the
    // hues lie almost opposite, and the mean hue switches sides as their difference passes 180
    // degrees.
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0011}, 7.2195},
        {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 2.5, 0}, {61, -5, 29}, 22.8977},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.694}, {23.0331, 14.973, -42.5619}, 2.0373},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& p : pairs) {
        // 5e-5 is half a unit in the fourth decimal, the last one the expected values give.
        EXPECT_NEAR(ciede2000(p.x, p.y), p.expected, 5e-5) << p.x.L << " " << p.x.a << " " << p.x.b;
        EXPECT_NEAR(ciede2000(p.y, p.x), p.expected, 5e-5) << "not symmetric";
    }
}

TEST(ColourScience, SrgbToLabUnderD65) {
    struct Case {
        std::uint32_t rgb;
        Lab expected;
    };
    // Equal channels give a and b of 0. For 0x808080, 128/255 is 0.2159 in linear light, and 116
    // times its cube root, 0.5999, less 16 gives 53.585.
    const Case cases[] = {
        {0xFFFFFF, {100, 0, 0}},       {0x000000, {0, 0, 0}},          {0x808080, {53.585, 0, 0}},
        {0xFF0000, {53.241, 80.092, 67.203}}, {0x00FF00, {87.735, -86.183, 83.179}}, {0x0000FF, {32.297, 79.188, -107.86}},
    };
    for (const Case& c : cases) {
        const Lab lab = labFromRgb(c.rgb);
        EXPECT_NEAR(lab.L, c.expected.L, 0.01) << std::hex << c.rgb;
        // a and b get twice the room of L: they scale differences of cube roots by 500 and 200, so
        // rounded constants show more in them.
        EXPECT_NEAR(lab.a, c.expected.a, 0.02) << std::hex << c.rgb;
        EXPECT_NEAR(lab.b, c.expected.b, 0.02) << std::hex << c.rgb;
    }
}

}  // namespace
}  // namespace lumesca
