// The share form on the compiled scene: the post's variables, the close after a send,
// back during the wait, and the Enter key.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "tests/looks_flow.h"

namespace lumesca {
namespace {

using test::kBack;
using test::LooksTest;
using test::P;

constexpr const char* kShareButton = "app/makeupPalete/shareBttn";
constexpr const char* kSubmit = "app/shareMC/submitButton";
constexpr const char* kAddress = "app/shareMC/emailAddress";

// The server script's names for the palette's fields.
const std::pair<const char*, std::string P::*> kVariables[] = {
    {"Foundation_Color", &P::pFoundation},
    {"Foundation_Product", &P::pFoundationProductID},
    {"Foundation_Description", &P::pFoundationDesc},
    {"Foundation_Product_Link", &P::pFoundationURL},
    {"Eye_Shadow_Color", &P::pEyeBase},
    {"Eye_Shadow_Product", &P::pEyeBaseProductID},
    {"Eye_Shadow_Description", &P::pEyeBaseDesc},
    {"Eye_Shadow_Product_Link", &P::pEyeBaseURL},
    {"Eye_Crease_Color", &P::pEyeCrease},
    {"Eye_Crease_Product", &P::pEyeCreaseProductID},
    {"Eye_Crease_Description", &P::pEyeCreaseDesc},
    {"Eye_Crease_Product_Link", &P::pEyeCreaseURL},
    {"Eye_Liner_Color", &P::pEyeLiner},
    {"Eye_Liner_Product", &P::pEyeLinerProductID},
    {"Eye_Liner_Description", &P::pEyeLinerDesc},
    {"Eye_Liner_Product_Link", &P::pEyeLinerURL},
    {"Mascara_Color", &P::pMascara},
    {"Mascara_Product", &P::pMascaraProductID},
    {"Mascara_Description", &P::pMascaraDesc},
    {"Mascara_Product_Link", &P::pMascaraURL},
    {"Blush_Color", &P::pCheeks},
    {"Blush_Product", &P::pCheeksProductID},
    {"Blush_Description", &P::pCheeksDesc},
    {"Blush_Product_Link", &P::pCheeksURL},
    {"Lip_Liner_Color", &P::pLipLiner},
    {"Lip_Liner_Product", &P::pLipLinerProductID},
    {"Lip_Liner_Product_Link", &P::pLipLinerURL},
    {"Lip_Liner_Description", &P::pLipLinerDesc},
    {"Lip_Gloss_Color", &P::pLipGloss},
    {"Lip_Gloss_Product", &P::pLipGlossProductID},
    {"Lip_Gloss_Product_Link", &P::pLipGlossURL},
    {"Lip_Gloss_Description", &P::pLipGlossDesc},
    {"Lipstick_Color", &P::pLipstick},
    {"Lipstick_Product", &P::pLipstickProductID},
    {"Lipstick_Link", &P::pLipstickURL},
    {"Lipstick_Description", &P::pLipstickDesc},
};

class ShareTest : public LooksTest {
protected:
    // A Glamour palette with the share form in place.
    void openShareForm() {
        launchAs(23);
        test::openLook(f, 2);
        f.tap(kShareButton);
        f.advance(0.5);
    }
    std::map<std::string, std::string> sent(std::size_t index) {
        const FormVariables& vars = f.http().requests().at(index).vars;
        return {vars.begin(), vars.end()};
    }
};

TEST_F(ShareTest, OneSendPostsTheAddressAndFourVariablesPerSlot) {
    openShareForm();
    EXPECT_EQ(app().titleTxt->text(), "Share");
    EXPECT_EQ(app().looksMode, "Share");
    EXPECT_EQ(app().shareMC->x(), 0);
    EXPECT_EQ(app().makeupColors->x(), 480);
    f.element(kAddress).setText("ana@example.org");
    f.tap(kSubmit);

    ASSERT_EQ(f.http().requests().size(), 1u);
    const auto& request = f.http().requests()[0];
    EXPECT_EQ(request.url, "http://" + f.settings().shareHost + "/tools/email_makeup_list.php");
    ASSERT_EQ(request.vars.size(), 37u);
    const std::map<std::string, std::string> vars = sent(0);
    EXPECT_EQ(vars.size(), 37u) << "no name twice";
    EXPECT_EQ(vars.at("emailAddress"), "ana@example.org");
    for (const auto& [name, field] : kVariables) {
        ASSERT_TRUE(vars.count(name)) << name;
        EXPECT_EQ(vars.at(name), app().*field) << name;
    }
    EXPECT_FALSE(vars.at("Blush_Color").empty());
    EXPECT_NE(vars.at("Blush_Color"), app().pCheeksColorID) << "colour names travel, not values";
    EXPECT_EQ(app().scriptRequest, request.url);
    EXPECT_EQ(app().scriptLoader, 1);
    EXPECT_EQ(app().scriptVars, request.vars);
}

TEST_F(ShareTest, AnEmptyAddressStillSendsAndTheFormClosesAfterOneAndAHalfSeconds) {
    openShareForm();
    f.element(kAddress).setText("");
    f.tap(kSubmit);
    ASSERT_EQ(f.http().requests().size(), 1u);
    EXPECT_EQ(sent(0).at("emailAddress"), "");
    EXPECT_GT(app().shareMC->currentFrame(), 1) << "the form plays its sending frames";
    f.http().fail();

    f.advance(1.45);
    EXPECT_EQ(app().looksMode, "Share");
    f.advance(0.1);
    EXPECT_EQ(app().looksMode, "palette");
    EXPECT_EQ(app().titleTxt->text(), "Glamour");
    f.advance(0.2);
    EXPECT_LT(app().makeupColors->x(), 240) << "the palette moves at once, not after the entry's delay";
    f.advance(0.3);
    EXPECT_EQ(app().makeupColors->x(), 0);
    EXPECT_EQ(app().shareMC->x(), -480);
    EXPECT_FALSE(app().shareMC->visible());
}

TEST_F(ShareTest, BackDuringTheWaitClosesOnceAndDropsThePendingClose) {
    openShareForm();
    f.tap(kSubmit);
    f.advance(0.5);
    f.tap(kBack);
    EXPECT_EQ(app().looksMode, "palette");
    f.advance(0.5);
    EXPECT_EQ(app().makeupColors->x(), 0);
    EXPECT_FALSE(app().shareMC->visible());
    f.advance(0.55);  // past the moment the send's own close was due
    EXPECT_EQ(app().makeupColors->x(), 0) << "a second entry would put the palette back at 480";
    EXPECT_FALSE(app().shareMC->visible());
}

TEST_F(ShareTest, TwoSubmitsSendTwiceAndCloseOnce) {
    openShareForm();
    f.tap(kSubmit);
    f.advance(0.3);
    f.tap(kSubmit);
    EXPECT_EQ(f.http().requests().size(), 2u);
    EXPECT_EQ(app().scriptLoader, 2);

    f.advance(1.3);  // 1.6 s after the first send
    EXPECT_EQ(app().looksMode, "Share");
    EXPECT_EQ(app().shareMC->x(), 0);
    f.advance(0.25);
    EXPECT_EQ(app().looksMode, "palette");
    f.advance(0.5);
    EXPECT_EQ(app().makeupColors->x(), 0);
    f.advance(1.0);
    EXPECT_EQ(app().makeupColors->x(), 0);
}

TEST_F(ShareTest, ReopeningShowsTheFirstFrameAndTheAddressTypedBefore) {
    openShareForm();
    f.element(kAddress).setText("kim@example.org");
    f.tap(kSubmit);
    f.advance(2.0);
    f.tap(kShareButton);
    EXPECT_EQ(app().shareMC->currentFrame(), 1);
    EXPECT_EQ(app().shareMC->x(), -480);
    EXPECT_TRUE(app().shareMC->visible());
    f.advance(0.5);
    f.tap(kSubmit);
    ASSERT_EQ(f.http().requests().size(), 2u);
    EXPECT_EQ(sent(1).at("emailAddress"), "kim@example.org");
}

// Enter sends the form from any screen; the close after the send brings the palette back
// only to a form on show, so the palette does not come in over the main menu (or the tips
// and kit sections) with the state still naming them.
TEST_F(LooksTest, EnterOnTheMainMenuSendsTheEmptyPaletteAndLeavesTheMainMenuInPlace) {
    launchAs(6);
    f.input().press(DeviceKey::Enter);
    ASSERT_EQ(f.http().requests().size(), 1u);
    for (const auto& [name, value] : f.http().requests()[0].vars) EXPECT_EQ(value, "") << name;

    f.advance(3);
    EXPECT_FALSE(app().makeupColors->visible());
    EXPECT_TRUE(app().isMainMenuOn);
    EXPECT_EQ(app().masterMenu->x(), 0);
    EXPECT_EQ(app().shareMC->currentFrame(), 1) << "the form is put back for its next opening";
}

}  // namespace
}  // namespace lumesca
