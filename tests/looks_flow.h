#pragma once
// Steps shared by the looks and share tests: a returning user walked to the palette.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/color_transform.h"
#include "tests/support/app_fixture.h"

namespace lumesca::test {

inline constexpr const char* kBack = "app/navBar/back";

using P = makeupApp_proto;

// The fields of one slot of the current palette, spelled out independently of the app's
// own slot table so that a wrong entry there shows.
struct SlotFields {
    const char* displayName;
    std::string P::*colorName, P::*colorValue, P::*product, P::*link, P::*description, P::*tip, P::*swatch;
    const char* button;
    const char* swatchElement;
};

inline const std::array<SlotFields, 9> kSlotFields{{
    {"Foundation", &P::pFoundation, &P::pFoundationColorID, &P::pFoundationProductID, &P::pFoundationURL,
     &P::pFoundationDesc, &P::foundationTip, &P::m_foundation, "foundation_bttn", "foundation_color"},
    {"Eye Lid", &P::pEyeBase, &P::pEyeBaseColorID, &P::pEyeBaseProductID, &P::pEyeBaseURL, &P::pEyeBaseDesc,
     &P::eyeBaseTip, &P::m_eyes_base, "eyes_base_bttn", "eyes_base_color"},
    {"Eye Crease", &P::pEyeCrease, &P::pEyeCreaseColorID, &P::pEyeCreaseProductID, &P::pEyeCreaseURL,
     &P::pEyeCreaseDesc, &P::eyeCreaseTip, &P::m_eyes_crease, "eyes_crease_bttn", "eyes_crease_color"},
    {"Eye Liner", &P::pEyeLiner, &P::pEyeLinerColorID, &P::pEyeLinerProductID, &P::pEyeLinerURL,
     &P::pEyeLinerDesc, &P::eyeLinerTip, &P::m_eyes_liner, "eye_liner_bttn", "eye_liner_color"},
    {"Mascara", &P::pMascara, &P::pMascaraColorID, &P::pMascaraProductID, &P::pMascaraURL, &P::pMascaraDesc,
     &P::mascaraTip, &P::m_eyes_mascara, "eyes_mascara_bttn", "eyes_mascara_color"},
    {"Cheeks", &P::pCheeks, &P::pCheeksColorID, &P::pCheeksProductID, &P::pCheeksURL, &P::pCheeksDesc,
     &P::cheeksTip, &P::m_cheeks, "cheeks_bttn", "cheeks_color"},
    {"Lip Liner", &P::pLipLiner, &P::pLipLinerColorID, &P::pLipLinerProductID, &P::pLipLinerURL,
     &P::pLipLinerDesc, &P::lipLinerTip, &P::m_lips_liner, "lips_liner_bttn", "lips_liner_color"},
    {"Lip Gloss", &P::pLipGloss, &P::pLipGlossColorID, &P::pLipGlossProductID, &P::pLipGlossURL,
     &P::pLipGlossDesc, &P::lipGlossTip, &P::m_lips_gloss, "lips_gloss_bttn", "lips_gloss_color"},
    {"Lipstick", &P::pLipstick, &P::pLipstickColorID, &P::pLipstickProductID, &P::pLipstickURL,
     &P::pLipstickDesc, &P::lipstickTip, &P::m_lipstick, "lipstick_bttn", "lipstick_color"},
}};

// A full tint of a colour value, as the screens apply it.
inline ColorTransform tintOf(std::string_view colorValue) {
    auto rgb = parseColorValue(colorValue);
    EXPECT_TRUE(rgb) << colorValue;
    return ColorTransform::tint(rgb.value_or(0));
}

// The rendered pixel at the element's centre shows the colour value, within rounding.
inline void expectColourAtCentre(const QImage& image, const Element& element, const std::string& colorValue) {
    const Rect b = element.sceneBounds();
    const QColor pixel = image.pixelColor(int(b.x + b.width / 2), int(b.y + b.height / 2));
    const QColor expected(QString::fromStdString("#" + colorValue.substr(2)));
    EXPECT_LE(std::abs(pixel.red() - expected.red()), 2) << element.name();
    EXPECT_LE(std::abs(pixel.green() - expected.green()), 2) << element.name();
    EXPECT_LE(std::abs(pixel.blue() - expected.blue()), 2) << element.name();
}

// From the main menu: the look menu, then look button 1 to 3, with every slide finished.
inline void openLook(AppFixture& f, int lookButton) {
    f.tap("app/appMainMenuMC/lookMainMenuButton");
    f.advance(0.5);
    f.tap("app/lookMenu/lookButton" + std::to_string(lookButton));
    f.advance(1.0);
}

// A returning user of a profile type on the main menu, launch finished.
class LooksTest : public ::testing::Test {
protected:
    void launchAs(int profileType, int fid = 2, int eid = 2, int hid = 4) {
        f.storeProfile(profileType, fid, eid, hid);
        f.launch();
    }
    makeupApp_proto& app() { return f.app(); }

    AppFixture f;
};

}  // namespace lumesca::test
