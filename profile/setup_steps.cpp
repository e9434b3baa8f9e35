/*
 * Holds the fixed table that drives the setup wizard, each row tying a mode to its values,
 * elements, code field and follow-up method. Callers find a row by mode, then turn the shown value
 * into a place, which the commit stores plus one. Row order gives the spoken step number.
 */
#include "profile/setup_steps.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lumesca::profile {

namespace {

using P = makeupApp_proto;

constexpr std::array<std::string_view, 3> kSkinValues{"fair", "medium", "dark"};
constexpr std::array<std::string_view, 3> kEyeValues{"blue", "green", "brown"};
// Order fixes the stored code: "black" at place 2 commits 3. A fifth value would exceed the 4 that
// foldProfileType accepts.
constexpr std::array<std::string_view, 4> kHairValues{"blonde", "brown", "black", "red"};

// The hair commit ends the wizard: the fold starts the closing sequence.
const std::array<SetupStep, 3> kSteps{{
    {"skin", "your skin tone", kSkinValues, &P::skinSetupScreen, &P::skinImageSlider, &P::fid, true, "2", &P::eyesSetup},
    {"eyes", "your eye colour", kEyeValues, &P::eyesSetupScreen, &P::eyesImageSlider, &P::eid, true, "3", &P::hairSetup},
    {"hair", "your hair colour", kHairValues, &P::hairSetupScreen, &P::hairImageSlider, &P::hid, false, nullptr, &P::calcProfileType},
}};

}  // namespace

const SetupStep* setupStepNamed(std::string_view mode) {
    auto it = std::find_if(kSteps.begin(), kSteps.end(), [&](const SetupStep& s) { return s.mode == mode; });
    return it == kSteps.end() ? nullptr : &*it;
}

std::string spokenStep(const SetupStep& step, std::string_view value) {
    // The step must be a row of kSteps itself, not a copy, since its address gives the number:
    // eyes is 1 + 1 = 2.
    const auto number = static_cast<std::size_t>(&step - kSteps.data()) + 1;
    std::string said = "Step " + std::to_string(number) + " of " + std::to_string(kSteps.size()) + ": ";
    said += step.question;
    if (value.empty()) return said;
    std::string shown(value);
    shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
    return said + ", " + shown;
}

// Matching is exact and case-sensitive: "green" gives 1, "Green" none.
std::optional<int> placeOf(const SetupStep& step, std::string_view value) {
    auto it = std::find(step.values.begin(), step.values.end(), value);
    if (it == step.values.end()) return std::nullopt;
    return static_cast<int>(it - step.values.begin());
}

}  // namespace lumesca::profile
