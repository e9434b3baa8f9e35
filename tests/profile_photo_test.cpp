// "Suggest from a photo": colours matched to the wizard's values, and the wizard opening
// on what the portrait suggests while the user still confirms every step.
#include <gtest/gtest.h>

#include <string>

#include "platform/colour_science.h"
#include "profile/setup_steps.h"
#include "tests/support/app_fixture.h"
#include "tests/support/face_model_once.h"

namespace lumesca {
namespace {

constexpr const char* kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr const char* kNoFacePhoto = "/usr/lib/python3/dist-packages/skimage/data/coffee.png";
constexpr const char* kSuggest = "app/setupScreens/beginSetupMC/suggestButton";

// Colours as measured on faces, each with the value it must be matched to; and each
// value's own colour, a little lighter and darker, matched to itself.
TEST(PhotoSuggestion, ColoursMapToTheNearestValueOfTheirStep) {
    struct Case {
        std::string_view step;
        std::uint32_t measured;
        std::string_view value;
    };
    const Case measured[] = {
        {"skin", 0xF2D6C4, "fair"},  {"skin", 0xD9AE8E, "fair"},  {"skin", 0xB98260, "medium"},
        {"skin", 0x9A6A4C, "medium"}, {"skin", 0x5B3A28, "dark"}, {"skin", 0x3E281C, "dark"},
        {"eyes", 0x5B82B4, "blue"},  {"eyes", 0x8AA0B0, "blue"},  {"eyes", 0x6A7D3E, "green"},
        {"eyes", 0x7A8A5A, "green"}, {"eyes", 0x3C2518, "brown"}, {"eyes", 0x6B4A32, "brown"},
        {"hair", 0xE3CB92, "blonde"}, {"hair", 0xB89257, "blonde"}, {"hair", 0x6E4F38, "brown"},
        {"hair", 0x4A3526, "brown"}, {"hair", 0x141212, "black"}, {"hair", 0xA44A22, "red"},
    };
    for (const Case& c : measured) {
        const profile::SetupStep* step = profile::setupStepNamed(c.step);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(nearestOption(labFromRgb(c.measured), step->colours), c.value) << c.step << " " << std::hex << c.measured;
    }
    for (const profile::SetupStep& step : profile::setupSteps()) {
        ASSERT_EQ(step.colours.size(), step.values.size()) << step.mode;
        for (std::size_t i = 0; i < step.values.size(); ++i) {
            EXPECT_EQ(step.colours[i].name, step.values[i]) << "colours out of carousel order";
            for (double dL : {-3.0, 0.0, 3.0}) {
                Lab lab = labFromRgb(step.colours[i].rgb);
                lab.L += dL;
                EXPECT_EQ(nearestOption(lab, step.colours), step.values[i]) << step.mode << " " << dL;
            }
        }
    }
}

const auto* const kModel = ::testing::AddGlobalTestEnvironment(new test::FaceModelOnce);

class PhotoSuggestionFlow : public ::testing::Test {
protected:
    void next(const char* step) {
        f.tap(std::string("app/setupScreens/") + step + "/nextButton");
        f.advance(1);
    }
    std::string status() { return f.element("app/setupScreens/beginSetupMC/suggestStatus").text(); }

    test::AppFixture f;
};

TEST_F(PhotoSuggestionFlow, ThePortraitSuggestsEachStepAndNothingIsStoredUntilConfirmed) {
    f.launch();
    f.tap(kSuggest);
    ASSERT_TRUE(f.choosePhoto(kPortrait));
    f.advance(1);
    makeupApp_proto& app = f.app();
    ASSERT_TRUE(app.suggestion);
    EXPECT_EQ(app.suggestion->skin, "fair");
    EXPECT_EQ(app.suggestion->eyes, "brown");
    EXPECT_EQ(app.suggestion->hair, "blonde");
    EXPECT_FALSE(f.photos().colours()) << "the photo was kept";
    Element& note = f.element("app/setupScreens/setupNav/suggested");

    const std::pair<const char*, const char*> steps[] = {{"setupSkin", "FAIR"}, {"setupEyes", "BROWN"}, {"setupHair", "BLONDE"}};
    for (const auto& [screen, shown] : steps) {
        EXPECT_EQ(app.navStatusTxt->text(), shown) << screen;
        EXPECT_TRUE(note.visible()) << screen;
        EXPECT_FALSE(f.storedProfile()->boolean("profileComplete")) << "stored before " << screen << " was confirmed";
        next(screen);
    }
    f.advance(4);
    EXPECT_EQ(f.storedProfile()->text("fid"), "1");
    EXPECT_EQ(f.storedProfile()->text("eid"), "3");
    EXPECT_EQ(f.storedProfile()->text("hid"), "1");
}

// The steps open on the suggestion and the carousel's arrows follow: brown, the last of
// the eye colours, leaves only the back arrow on.
TEST_F(PhotoSuggestionFlow, TheArrowsFollowTheSuggestedPlace) {
    f.launch();
    f.tap(kSuggest);
    ASSERT_TRUE(f.choosePhoto(kPortrait));
    f.advance(1);
    next("setupSkin");
    EXPECT_FALSE(f.app().forwardButtonActive);
    EXPECT_TRUE(f.app().backButtonActive);
    EXPECT_EQ(f.app().eyesImageSlider->x(), -2 * makeupApp_proto::xMoveAmount);
}

TEST_F(PhotoSuggestionFlow, APhotoWithoutAFaceSaysSoAndTheWizardWaits) {
    f.launch();
    f.tap(kSuggest);
    ASSERT_TRUE(f.choosePhoto(kNoFacePhoto));
    f.advance(1);
    EXPECT_FALSE(f.app().suggestion);
    EXPECT_EQ(f.app().setupStage, "0");
    EXPECT_EQ(status().rfind("We could not find a face", 0), 0u) << status();
    // Starting by hand then opens on the first values, without the note.
    f.tap("app/setupScreens/beginSetupMC/setupStartButton");
    f.advance(1);
    EXPECT_EQ(f.app().navStatusTxt->text(), "FAIR");
    EXPECT_FALSE(f.element("app/setupScreens/setupNav/suggested").visible());
}

// Started by hand while the photo is read: the wizard goes on as the user chose, and the
// late answer changes nothing on the steps.
TEST_F(PhotoSuggestionFlow, AnAnswerAfterTheFirstScreenIsIgnored) {
    f.launch();
    f.tap(kSuggest);
    ASSERT_TRUE(f.choosePhoto(kPortrait, false));
    f.tap("app/setupScreens/beginSetupMC/setupStartButton");
    f.advance(1);
    f.settlePhotos();
    f.advance(1);
    EXPECT_FALSE(f.app().suggestion);
    EXPECT_EQ(f.app().setupMode, "skin");
    EXPECT_EQ(f.app().navStatusTxt->text(), "FAIR");
    EXPECT_FALSE(f.element("app/setupScreens/setupNav/suggested").visible());
}

TEST_F(PhotoSuggestionFlow, WithoutTheModelTheButtonSaysSo) {
    f.settings().faceModel = "/nonexistent/model.dat";
    f.restart();
    f.launch();
    EXPECT_NE(f.element(std::string(kSuggest) + "/label").text().find("not installed"), std::string::npos);
    f.tap(kSuggest);
    EXPECT_FALSE(f.choosePhoto(kPortrait)) << "a photo was asked for";
    EXPECT_NE(status().find("libdlib-data"), std::string::npos) << status();
}

}  // namespace
}  // namespace lumesca
