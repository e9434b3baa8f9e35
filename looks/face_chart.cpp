// The face chart: the current palette and the stored eye and hair colours on a drawn face.
#include <array>
#include <optional>
#include <utility>

#include "app/makeup_app_proto.h"
#include "looks/slots.h"
#include "looks/tint.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;
using ColorField = std::string P::*;

constexpr double kSlideSeconds = 0.5;
constexpr double kFaceAreaTintSeconds = 0.5;

// Regions tinted at once at each opening.
constexpr std::array<std::pair<const char*, ColorField>, 9> kSlotRegions{{
    {"c_lips1", &P::pLipstickColorID},
    {"c_lips2", &P::pLipGlossColorID},
    {"c_lips3", &P::pLipLinerColorID},
    {"c_cheeks", &P::pCheeksColorID},
    {"c_eyes1", &P::pMascaraColorID},
    {"c_eyes2", &P::pEyeLinerColorID},
    {"c_eyes3", &P::pEyeBaseColorID},
    {"c_eyes4", &P::pEyeCreaseColorID},
    {"c_foundation", &P::pFoundationColorID},
}};

// Areas that change colour once the chart is in place.
constexpr std::array<std::pair<const char*, ColorField>, 5> kFaceAreas{{
    {"cheeks", &P::pCheeksColorID},
    {"lips", &P::pLipGlossColorID},
    {"eyeCrease", &P::pEyeCreaseColorID},
    {"eyeLiner", &P::pEyeLinerColorID},
    {"eyeBase", &P::pEyeBaseColorID},
}};

// The stored code read as text; the first colour also serves any other text or none.
template <std::size_t N>
std::string colorForCode(const std::optional<std::string>& code, const std::array<const char*, N>& colors) {
    for (std::size_t i = 0; i < N; ++i)
        if (code == std::to_string(i + 1)) return colors[i];
    return colors[0];
}

// By stored code 1, 2, ...: blue, green, brown eyes; blonde, brown, black, red hair.
constexpr std::array<const char*, 3> kEyeColors{"0x6563cd", "0x0e8020", "0x5a4f29"};
constexpr std::array<const char*, 4> kHairColors{"0xf7de9a", "0x2d2917", "0x000000", "0x960012"};

// What the chart shows, for a person who cannot see it: its nine colours in slot order.
std::string faceChartDescription(const P& app) {
    std::string out = "A face made up with the palette";
    const char* separator = ": ";
    for (const looks::Slot& slot : looks::slots()) {
        out += separator + looks::spokenSlot(app, slot);
        separator = "; ";
    }
    return out;
}

}  // namespace

void makeupApp_proto::loadFaceChart() {
    closeDetailsWindowComplete();
    looksMode = "Face Chart";
    navMaster("Face Chart", nullptr, false);
    showFaceChart();
}

void makeupApp_proto::showFaceChart() {
    faceChart->setX(xMoveAmount);
    faceChart->setVisible(true);
    faceChart->setAlpha(1);
    for (const auto& [region, color] : kSlotRegions)
        looks::tintTo(tweens(), bind(std::string("faceChartMC/") + region), this->*color, 0);

    eyeColor = colorForCode(profileSettings->text("eid"), kEyeColors);
    looks::tintTo(tweens(), bind("faceChartMC/eyeColor"), eyeColor, 0);
    hairColor = colorForCode(profileSettings->text("hid"), kHairColors);
    looks::tintTo(tweens(), bind("faceChartMC/hairColor"), hairColor, 0);

    bind("faceChartMC/faceCard").setLabel(faceChartDescription(*this));

    tweens().tweenX(*makeupColors, -xMoveAmount, kSlideSeconds);
    tweens().tweenX(*faceChart, 0, kSlideSeconds, 0, [this] { showFaceChartComplete(); });
}

void makeupApp_proto::showFaceChartComplete() {
    for (const auto& [area, color] : kFaceAreas)
        looks::tintTo(tweens(), bind(std::string("faceChartMC/") + area), this->*color, kFaceAreaTintSeconds);
}

void makeupApp_proto::hideFaceChart() {
    tweens().tweenX(*makeupColors, 0, kSlideSeconds);
    tweens().tweenX(*faceChart, xMoveAmount, kSlideSeconds, 0, [this] { hideFaceChartComplete(); });
}

void makeupApp_proto::hideFaceChartComplete() {
    faceChart->setAlpha(0);
    faceChart->setVisible(false);
}

void makeupApp_proto::faceChartBack() {
    titleMaster(makeupLookTitle, false);
    hideFaceChart();
    looksMode = "palette";
    updateBackButtonText("BACK");
}

}  // namespace lumesca
