#include "profile/setup_steps.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lumesca::profile {

namespace {

using P = makeupApp_proto;

constexpr std::array<std::string_view, 3> kSkinValues{"fair", "medium", "dark"};
constexpr std::array<std::string_view, 3> kEyeValues{"blue", "green", "brown"};
constexpr std::array<std::string_view, 4> kHairValues{"blonde", "brown", "black", "red"};

// A typical colour of each value, in sRGB, for matching a photo by CIEDE2000: skin from
// the cheeks and forehead of light, medium and deep complexions; the iris of blue, green
// and brown eyes; the middle shades of blonde, brown, black and red hair.
constexpr std::array<NamedColour, 3> kSkinColours{{{"fair", 0xE8C4AA}, {"medium", 0xC08D68}, {"dark", 0x6E4630}}};
constexpr std::array<NamedColour, 3> kEyeColours{{{"blue", 0x6C8BAA}, {"green", 0x6E7A45}, {"brown", 0x4E3423}}};
constexpr std::array<NamedColour, 4> kHairColours{
    {{"blonde", 0xC9A66B}, {"brown", 0x5C4130}, {"black", 0x1F1B19}, {"red", 0x8F3E22}}};

// The hair commit ends the wizard: the fold starts the closing sequence.
const std::array<SetupStep, 3> kSteps{{
    {"skin", "your skin tone", kSkinValues, &P::skinSetupScreen, &P::skinImageSlider, &P::fid, true, "2", &P::eyesSetup,
     kSkinColours, &FaceColours::skin},
    {"eyes", "your eye colour", kEyeValues, &P::eyesSetupScreen, &P::eyesImageSlider, &P::eid, true, "3", &P::hairSetup,
     kEyeColours, &FaceColours::eyes},
    {"hair", "your hair colour", kHairValues, &P::hairSetupScreen, &P::hairImageSlider, &P::hid, false, nullptr,
     &P::calcProfileType, kHairColours, &FaceColours::hair},
}};

}  // namespace

std::span<const SetupStep> setupSteps() { return kSteps; }

const SetupStep* setupStepNamed(std::string_view mode) {
    auto it = std::find_if(kSteps.begin(), kSteps.end(), [&](const SetupStep& s) { return s.mode == mode; });
    return it == kSteps.end() ? nullptr : &*it;
}

std::string spokenStep(const SetupStep& step, std::string_view value) {
    const auto number = static_cast<std::size_t>(&step - kSteps.data()) + 1;
    std::string said = "Step " + std::to_string(number) + " of " + std::to_string(kSteps.size()) + ": ";
    said += step.question;
    if (value.empty()) return said;
    std::string shown(value);
    shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
    return said + ", " + shown;
}

std::optional<int> placeOf(const SetupStep& step, std::string_view value) {
    auto it = std::find(step.values.begin(), step.values.end(), value);
    if (it == step.values.end()) return std::nullopt;
    return static_cast<int>(it - step.values.begin());
}

}  // namespace lumesca::profile
