/*
 * Turns a hex colour string into a short spoken phrase. colourWords parses the text, converts it
 * to lightness, chroma and hue, lets familyOf pick the family function for the hue band, then puts
 * lightness and strength words in front. No state is shared: a Lab value is passed down and string
 * literals come back. The family functions rely on familyOf for their hue range and test their
 * limits in order, so moving a test changes which colours reach the later ones.
 */
#include "looks/colour_words.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace lumesca::looks {

namespace {

struct Lab {
    double lightness, chroma, hue;  // L* 0..100, C*, hue angle in degrees 0..360
};

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Both branches meet at 216/24389, where each gives 6/29; the straight line below it avoids the
// cube root's steep climb near zero. Black has t = 0, giving 16/116 and so lightness 0.
double labCurve(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }

// sRGB to CIELAB under D65.
Lab toLab(unsigned rgb) {
    const double r = linear(((rgb >> 16) & 0xFF) / 255.0);
    const double g = linear(((rgb >> 8) & 0xFF) / 255.0);
    const double b = linear((rgb & 0xFF) / 255.0);
    const double fx = labCurve((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
    const double fy = labCurve(0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double fz = labCurve((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
    const double a = 500 * (fx - fy);
    const double bb = 200 * (fy - fz);
    double hue = std::atan2(bb, a) * 180 / std::numbers::pi;
    // atan2 gives -180 to 180, so -30 becomes 330.
    if (hue < 0) hue += 360;
    return {116 * fy - 16, std::hypot(a, bb), hue};
}

// The lower limit is included, the upper is not. With from above to, the band runs through 0: 330
// to 12 takes 350 and 5, but not 12 or 200.
bool hueIn(double hue, double from, double to) { return from <= to ? hue >= from && hue < to : hue >= from || hue < to; }

// Pinks, roses, berries, wines and plums: the hues around 0 degrees.
const char* pinkFamily(const Lab& c) {
    if (c.lightness < 32) return hueIn(c.hue, 330, 3) ? "plum" : "wine";
    if (c.lightness < 48) {
        if (c.chroma < 20) return "mauve";
        if (hueIn(c.hue, 330, 352) && c.lightness < 42) return "plum";
        if (hueIn(c.hue, 335, 12)) return "berry red";
        return c.chroma >= 45 ? "red" : "rose";
    }
    if (hueIn(c.hue, 330, 12)) {
        if (c.lightness >= 70 || c.chroma >= 45) return "pink";
        return c.chroma < 26 ? "mauve" : "rose";
    }
    if (c.lightness >= 78) return "pink";
    if (c.chroma < 24) return "pink nude";
    if (c.chroma >= 45) return "red";
    return c.hue >= 22 && c.chroma >= 35 ? "coral" : "rose";
}

// Reds, corals, terracottas and the nudes and browns beside them.
const char* coralFamily(const Lab& c) {
    if (c.lightness < 45) return c.chroma >= 38 && c.hue < 42 ? "brick red" : "brown";
    if (c.chroma >= 60) return "coral red";
    if (c.chroma >= 30) return c.lightness >= 60 ? "coral" : "terracotta";
    if (c.lightness < 60) return "brown";
    return c.hue < 40 ? "rose" : "nude";
}

// Skin tones: nudes, peaches, taupes, browns, bronzes and golds.
const char* skinFamily(const Lab& c) {
    if (c.hue >= 72 && c.chroma >= 35) return "gold";
    if (c.chroma < 18) {
        if (c.lightness < 20) return "brown black";
        if (c.lightness < 40) return "brown";
        return c.lightness < 75 ? "taupe" : "nude";
    }
    if (c.lightness < 60) return c.chroma >= 33 ? "bronze" : "brown";
    if (c.chroma >= 29 || (c.lightness >= 78 && c.hue < 72)) return "peach";
    return "nude";
}

const char* paleFamily(const Lab& c) {
    if (c.chroma >= 35) return "gold";
    if (c.chroma < 16 && c.lightness < 75) return "taupe";
    return c.lightness >= 85 ? "ivory" : "beige";
}

const char* coolFamily(const Lab& c) {
    if (c.hue < 130) return "olive";
    if (c.hue < 200) return "green";
    if (c.hue < 240) return "teal";
    if (c.hue < 300) return c.lightness < 25 ? "navy" : "blue";
    return c.lightness >= 70 ? "lilac" : "purple";
}

const char* neutralFamily(const Lab& c) {
    if (c.lightness >= 88) return "white";
    if (c.lightness < 20) return "black";
    return "grey";
}

// Chroma 8 is neutral at hue 250 but goes on to skinFamily at hue 60: warm hues count as colour
// from 6, the others from 10.
bool neutral(const Lab& c) { return c.chroma < 6 || (c.chroma < 10 && hueIn(c.hue, 100, 330)); }

// Neutrals leave first because hue means little at low chroma. Once the pink band, which wraps
// through 0, is gone, hues from 32 to below 330 remain and upper limits alone are enough.
const char* familyOf(const Lab& c) {
    if (neutral(c)) return neutralFamily(c);
    if (hueIn(c.hue, 330, 32)) return pinkFamily(c);
    if (c.hue < 50) return coralFamily(c);
    if (c.hue < 78) return skinFamily(c);
    if (c.hue < 100) return paleFamily(c);
    return coolFamily(c);
}

const char* lightnessWord(const Lab& c) {
    if (c.lightness >= 70) return "light";
    return c.lightness < 42 ? "deep" : "medium";
}

// Near black, strength is not seen.
const char* strengthWord(const Lab& c) {
    if (c.lightness < 20) return "";
    if (c.chroma < 14) return "soft";
    return c.chroma >= 60 ? "bright" : "";
}

bool parseRgb(std::string_view value, unsigned& rgb) {
    if (value.starts_with("0x") || value.starts_with("0X")) {
        value.remove_prefix(2);
    } else if (value.starts_with('#')) {
        value.remove_prefix(1);
    } else {
        return false;
    }
    if (value.size() != 6) return false;
    // from_chars reports success even if it stops early, so the end is compared too: "#12345g" is
    // refused.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rgb, 16);
    return ec == std::errc() && end == value.data() + value.size();
}

}  // namespace

std::string colourWords(std::string_view value) {
    unsigned rgb = 0;
    if (!parseRgb(value, rgb)) return {};
    // 0x9c3355 comes out near lightness 38, chroma 46.5 and hue 5, which pinkFamily calls berry
    // red; 38 is below 42, hence deep.
    const Lab c = toLab(rgb);
    const std::string family = familyOf(c);
    if (family == "black" || family == "white") return family;
    std::string words = "a ";
    const std::string lightness = lightnessWord(c);
    // Without the neutral test every grey would be called soft, its chroma being below 14.
    const std::string strength = neutral(c) ? "" : strengthWord(c);
    // Medium is dropped before a strength word: "a bright coral red", but "a medium rose". One of
    // the two words is thus present, and "a" fits even with olive or ivory.
    if (lightness != "medium" || strength.empty()) words += lightness + " ";
    if (!strength.empty()) words += strength + " ";
    return words + family;
}

std::string colourPhrase(std::string_view name, std::string_view value) {
    const std::string words = colourWords(value);
    if (name.empty() || words.empty()) return name.empty() ? words : std::string(name);
    return std::string(name) + ", " + words;
}

}  // namespace lumesca::looks
