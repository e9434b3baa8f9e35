// The face chart on the compiled scene: slot regions, eye and hair colours, face areas.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "tests/looks_flow.h"

namespace lumesca {
namespace {

using test::kBack;
using test::LooksTest;
using test::P;
using test::tintOf;

constexpr const char* kPreview = "app/makeupPalete/previewBttn";

// One region for each of the nine palette colours. These are tinted at the tap, before the chart
// slides in.
const std::pair<const char*, std::string P::*> kRegions[] = {
    {"c_lips1", &P::pLipstickColorID}, {"c_lips2", &P::pLipGlossColorID},    {"c_lips3", &P::pLipLinerColorID},
    {"c_cheeks", &P::pCheeksColorID},  {"c_eyes1", &P::pMascaraColorID},     {"c_eyes2", &P::pEyeLinerColorID},
    {"c_eyes3", &P::pEyeBaseColorID},  {"c_eyes4", &P::pEyeCreaseColorID},   {"c_foundation", &P::pFoundationColorID},
};
// These areas are tinted only after the slide. The lips take the lip gloss colour, not the
// lipstick or lip liner one.
const std::pair<const char*, std::string P::*> kAreas[] = {
    {"cheeks", &P::pCheeksColorID},     {"lips", &P::pLipGlossColorID}, {"eyeCrease", &P::pEyeCreaseColorID},
    {"eyeLiner", &P::pEyeLinerColorID}, {"eyeBase", &P::pEyeBaseColorID},
};

ColorTransform tintAt(test::AppFixture& f, const char* name) {
    return f.element(std::string("app/faceChartMC/") + name).colorTransform();
}

struct StoredCodes {
    std::optional<int> eid, hid;  // none: nothing stored
    const char* eye;
    const char* hair;
};

void PrintTo(const StoredCodes& c, std::ostream* os) {
    *os << "eid " << (c.eid ? std::to_string(*c.eid) : "none") << ", hid "
        << (c.hid ? std::to_string(*c.hid) : "none");
}

class EyeAndHair : public LooksTest, public ::testing::WithParamInterface<StoredCodes> {};

TEST_P(EyeAndHair, FollowTheStoredCodes) {
    const StoredCodes& c = GetParam();
    // A case without codes launches with 1 and 1, then clears the stored settings before the chart
    // is opened. Only `eid` is tested for that, so such a case must leave both codes empty.
    launchAs(11, 2, c.eid.value_or(1), c.hid.value_or(1));
    if (!c.eid) app().profileSettings->clear();
    test::openLook(f, 1);
    f.tap(kPreview);
    EXPECT_EQ(app().eyeColor, c.eye);
    EXPECT_EQ(app().hairColor, c.hair);
    EXPECT_EQ(tintAt(f, "eyeColor"), tintOf(c.eye));
    EXPECT_EQ(tintAt(f, "hairColor"), tintOf(c.hair));
}

// Eye code 7 and hair code 0 have no colour of their own and give those of code 1, "0x6563cd" and
// "0xf7de9a". So do cleared settings.
INSTANTIATE_TEST_SUITE_P(Codes, EyeAndHair,
                         ::testing::Values(StoredCodes{1, 1, "0x6563cd", "0xf7de9a"},
                                           StoredCodes{2, 4, "0x0e8020", "0x960012"},
                                           StoredCodes{3, 2, "0x5a4f29", "0x2d2917"},
                                           StoredCodes{1, 3, "0x6563cd", "0x000000"},
                                           StoredCodes{7, 0, "0x6563cd", "0xf7de9a"},
                                           StoredCodes{std::nullopt, std::nullopt, "0x6563cd", "0xf7de9a"}));

TEST_F(LooksTest, RegionsTakeTheirColoursAtOnceAndFaceAreasAfterTheSlide) {
    launchAs(21);
    test::openLook(f, 2);
    f.tap(kPreview);
    EXPECT_EQ(app().titleTxt->text(), "Face Chart");
    EXPECT_EQ(app().mainBackButtonText->text(), "BACK");
    EXPECT_EQ(app().looksMode, "Face Chart");
    EXPECT_EQ(app().faceChart->x(), 480);
    EXPECT_TRUE(app().faceChart->visible());
    for (const auto& [region, color] : kRegions) EXPECT_EQ(tintAt(f, region), tintOf(app().*color)) << region;

    f.advance(0.5);
    EXPECT_EQ(app().faceChart->x(), 0);
    EXPECT_EQ(app().makeupColors->x(), -480);
    // The slide takes the first half second and the tinting of the areas the next.
    f.advance(0.5);
    for (const auto& [area, color] : kAreas) EXPECT_EQ(tintAt(f, area), tintOf(app().*color)) << area;
    // Both take the lip gloss colour, so region and area agree once the tinting is over.
    EXPECT_EQ(tintAt(f, "lips"), tintAt(f, "c_lips2"));

    f.tap(kBack);
    EXPECT_EQ(app().titleTxt->text(), "Glamour");
    f.advance(0.5);
    EXPECT_FALSE(app().faceChart->visible());
    EXPECT_EQ(app().faceChart->alpha(), 0);
    EXPECT_EQ(app().makeupColors->x(), 0);
}

TEST_F(LooksTest, AreasKeepTheEarlierPalettesColoursUntilTheSlideEnds) {
    launchAs(8);
    test::openLook(f, 1);
    f.tap(kPreview);
    f.advance(1.0);
    // Copies are needed, because choosing another look replaces the values in the app's fields.
    const std::string dayGloss = app().pLipGlossColorID, dayCrease = app().pEyeCreaseColorID;
    f.tap(kBack);
    f.advance(0.5);
    // The first back left the chart for the palette; this one leaves the palette for the look
    // menu.
    f.tap(kBack);
    f.advance(0.5);
    f.tap("app/lookMenu/lookButton2");
    f.advance(1.0);
    // If both looks shared these colours, the checks below could not tell an old tint from a new
    // one.
    ASSERT_NE(app().pLipGlossColorID, dayGloss);
    ASSERT_NE(app().pEyeCreaseColorID, dayCrease);

    f.tap(kPreview);
    EXPECT_EQ(tintAt(f, "c_lips2"), tintOf(app().pLipGlossColorID));
    // Just short of the slide's end at 0.5 seconds, so the areas must still show the first look.
    f.advance(0.45);
    EXPECT_EQ(tintAt(f, "lips"), tintOf(dayGloss));
    EXPECT_EQ(tintAt(f, "eyeCrease"), tintOf(dayCrease));
    f.advance(0.3);
    // At 0.45 + 0.3 = 0.75 seconds the tint is halfway, equal to neither the old colour nor the
    // new. A further 0.25 completes it at 1.0.
    EXPECT_NE(tintAt(f, "lips"), tintOf(dayGloss));
    EXPECT_NE(tintAt(f, "lips"), tintOf(app().pLipGlossColorID));
    f.advance(0.25);
    EXPECT_EQ(tintAt(f, "lips"), tintOf(app().pLipGlossColorID));
    EXPECT_EQ(tintAt(f, "eyeCrease"), tintOf(app().pEyeCreaseColorID));
}

}  // namespace
}  // namespace lumesca
