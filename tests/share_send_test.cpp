// The share form on the compiled scene: the post's variables, the close after a send,
// back during the wait, what the status line says of the answer, the placeholder's
// contrast, and the Enter key.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "tests/looks_flow.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::kBack;
using test::LooksTest;
using test::P;

// Drives the share form by taps, key presses and virtual time, then checks the posts the fixture's
// HTTP double recorded and the state the app is left in. A request stays open until the test
// completes or fails it by its index, so an answer can come late, out of order or not at all. The
// form closes 1.5 s after the latest send whatever the answer, so several cases look just before
// and just after that moment, at 1.45 s and 1.55 s. A slide between form and palette gets half a
// second to finish.
constexpr const char* kShareButton = "app/makeupPalete/shareBttn";
constexpr const char* kSubmit = "app/shareMC/submitButton";
constexpr const char* kAddress = "app/shareMC/emailAddress";
constexpr const char* kStatus = "app/shareMC/sendingTxt";
constexpr const char* kSending = "Sending your palette\u2026";
constexpr const char* kSent = "Sent: check your inbox in a few minutes";
constexpr const char* kBadAddress = "That address does not look right";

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

// Cases start from a palette opened through a look, so the posted fields hold real entries rather
// than the blanks a send from the main menu carries.
class ShareTest : public LooksTest {
protected:
    // A Glamour palette with the share form in place.
    void openShareForm() {
        launchAs(23);
        test::openLook(f, 2);
        f.tap(kShareButton);
        // Half a second lets the slide finish: the form then stands at x 0 and the palette at 480,
        // where the cases expect them.
        f.advance(0.5);
    }
    // Indexes follow the order of sending, from 0. An index with no request throws from at(),
    // which fails the test. The map folds repeated names into one, so a check for duplicates has
    // to compare its size with that of the posted list.
    std::map<std::string, std::string> sent(std::size_t index) {
        const FormVariables& vars = f.http().requests().at(index).vars;
        return {vars.begin(), vars.end()};
    }
};

// Nine slots with four variables each make 36, and the address makes 37.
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
    // The list above has 37 entries; if two shared a name, the map built from it would hold 36 or
    // fewer.
    EXPECT_EQ(vars.size(), 37u) << "no name twice";
    EXPECT_EQ(vars.at("emailAddress"), "ana@example.org");
    // Each name is compared with the app's live field through a member pointer, so the expected
    // values follow whichever palette is open and no product text is written into the test.
    for (const auto& [name, field] : kVariables) {
        ASSERT_TRUE(vars.count(name)) << name;
        EXPECT_EQ(vars.at(name), app().*field) << name;
    }
    EXPECT_FALSE(vars.at("Blush_Color").empty());
    EXPECT_NE(vars.at("Blush_Color"), app().pCheeksColorID) << "colour names travel, not values";
    EXPECT_EQ(app().scriptRequest, request.url);
    // Counts the sends: 1 here, and 2 after the second submit in TwoSubmitsSendTwiceAndCloseOnce.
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
    // Failing the request before the close is due shows that the close needs no successful answer.
    f.http().fail();

    f.advance(1.45);
    EXPECT_EQ(app().looksMode, "Share");
    // 1.55 s after the send, just past the close at 1.5 s.
    f.advance(0.1);
    EXPECT_EQ(app().looksMode, "palette");
    EXPECT_EQ(app().titleTxt->text(), "Glamour");
    f.advance(0.2);
    // 1.75 s, a quarter of a second into the slide from 480 to 0. A start held back by a delay
    // would leave the palette in the right half of its way.
    EXPECT_LT(app().makeupColors->x(), 240) << "the palette moves at once, not after the entry's delay";
    f.advance(0.3);
    EXPECT_EQ(app().makeupColors->x(), 0);
    EXPECT_EQ(app().shareMC->x(), -480);
    EXPECT_FALSE(app().shareMC->visible());
}

// Back comes 0.5 s after the send and its slide is over at 1.0 s. The last look is at 1.55 s,
// because a surviving close would fire at 1.5 s and the palette would still be sliding then. A
// check half a second later could find it back at 0 and miss the second entry.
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
    // One more second would bring out a second close left over from either send.
    f.advance(1.0);
    EXPECT_EQ(app().makeupColors->x(), 0);
}

TEST_F(ShareTest, ReopeningShowsTheFirstFrameAndTheAddressTypedBefore) {
    openShareForm();
    f.element(kAddress).setText("kim@example.org");
    f.tap(kSubmit);
    // Long enough for the close at 1.5 s and the half second of slide after it.
    f.advance(2.0);
    f.tap(kShareButton);
    // Read before any time passes: the form is already rewound from its sending frames and
    // visible, but still at the start of its slide.
    EXPECT_EQ(app().shareMC->currentFrame(), 1);
    EXPECT_EQ(app().shareMC->x(), -480);
    EXPECT_TRUE(app().shareMC->visible());
    f.advance(0.5);
    f.tap(kSubmit);
    ASSERT_EQ(f.http().requests().size(), 2u);
    // The address was not typed again, so the second post shows that closing and reopening keep
    // the entry's text.
    EXPECT_EQ(sent(1).at("emailAddress"), "kim@example.org");
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& c) {
    // Undoes the sRGB transfer curve for one channel in 0 to 1; the weights that follow add up to
    // 1, so white has luminance 1 and black 0.
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
// The order of the arguments does not matter. The result runs from 1 for equal luminances to 21
// for black on white, (1 + 0.05) / (0 + 0.05).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Rendered at 3 device pixels a unit, the placeholder's stems are solid: its darkest pixel
// is its colour, its lightest the field's.
TEST_F(ShareTest, TheEmptyAddressFieldsPlaceholderMeetsTheAAContrastForText) {
    openShareForm();
    Element& entry = f.element(kAddress);
    // The placeholder is drawn in an empty entry, so the text is cleared before rendering.
    entry.setText("");
    constexpr double kScale = 3;
    const QImage image = test::renderScene(f.scene(), kScale);
    const Rect b = entry.sceneBounds();
    // The seeds are the opposite extremes, so real pixels replace them. A field of one flat colour
    // ends with both equal, which the assertion below reports as a missing placeholder.
    QColor darkest = Qt::white, lightest = Qt::black;
    // Scene units become image pixels by the render scale: an entry from x 10 with width 100
    // covers pixels 30 to 329. The far edge is left out, so pixels beyond the field do not count.
    for (int y = int(b.y * kScale); y < int((b.y + b.height) * kScale); ++y) {
        for (int x = int(b.x * kScale); x < int((b.x + b.width) * kScale); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness()) darkest = c;
            if (c.lightness() > lightest.lightness()) lightest = c;
        }
    }
    ASSERT_LT(darkest.lightness(), lightest.lightness()) << "no placeholder drawn";
    // WCAG asks for at least 4.5 to 1 at level AA for text of normal size.
    EXPECT_GE(contrast(darkest, lightest), 4.5) << darkest.name().toStdString() << " on "
                                                 << lightest.name().toStdString();
}

// No answer is status 0.
const std::pair<int, const char*> kAnswers[] = {
    {202, kSent},
    {200, kSent},
    {400, kBadAddress},
    {422, kBadAddress},
    {429, "Too many shares for now: try again later"},
    {503, "The share service is not available: try again later"},
    {500, "The share service is not available: try again later"},
    {404, "Could not send your palette"},
    {302, "Could not send your palette"},
    {0, "Could not reach the share service"},
};

// All answers run through one app, so each round also proves that the round before left nothing
// behind. A round sends exactly once, which is why the loop index is also the request's index. Its
// time runs 0.2 + 1.25 = 1.45 s, with the form still open, then 1.55 s, with it closed, then half
// a second for each slide.
TEST_F(ShareTest, TheStatusLineSaysWhatTheServiceAnsweredAndTheFormStillClosesOnTime) {
    openShareForm();
    Element& status = f.element(kStatus);
    for (std::size_t i = 0; i < std::size(kAnswers); ++i) {
        const auto& [code, text] = kAnswers[i];
        SCOPED_TRACE(code);
        f.tap(kSubmit);
        f.advance(0.2);
        EXPECT_TRUE(status.shownInScene());
        EXPECT_EQ(status.text(), kSending) << "until the answer";
        // Status 0 in the table stands for a connection that failed, so it goes through fail() and
        // not complete().
        if (code == 0) {
            f.http().fail(i, "connection refused");
        } else {
            f.http().complete(i, code);
        }
        // No time is advanced after the answer, so the line has to change within the answer's own
        // callback.
        EXPECT_EQ(status.text(), text);
        EXPECT_TRUE(status.shownInScene());
        f.advance(1.25);
        EXPECT_EQ(app().looksMode, "Share") << "the answer does not hurry the close";
        f.advance(0.1);
        EXPECT_EQ(app().looksMode, "palette");
        f.advance(0.5);
        f.tap(kShareButton);
        f.advance(0.5);
        EXPECT_FALSE(status.visible()) << "a reopened form shows no old answer";
    }
}

// Requests 0 and 1 are answered in reverse order. The answer to the latest send wins, and an older
// one that arrives afterwards must not overwrite it.
TEST_F(ShareTest, OnlyTheLatestSendsAnswerShowsAndALateOneChangesNothingVisible) {
    openShareForm();
    Element& status = f.element(kStatus);
    f.tap(kSubmit);
    f.advance(0.3);
    f.tap(kSubmit);
    f.http().complete(1, 202);
    EXPECT_EQ(status.text(), kSent);
    f.http().complete(0, 400);
    EXPECT_EQ(status.text(), kSent) << "the first send's answer is about an earlier address";

    f.tap(kSubmit);
    // Past the close at 1.5 s and its slide, with request 2 still unanswered.
    f.advance(2.5);
    EXPECT_FALSE(app().shareMC->visible());
    f.http().complete(2, 429);  // long after the form closed
    EXPECT_FALSE(app().shareMC->visible());
    EXPECT_EQ(app().looksMode, "palette");
    f.tap(kShareButton);
    f.advance(0.5);
    f.tap(kSubmit);
    // Neither the 202 shown earlier nor the 429 that came after the close may still be on the
    // line.
    EXPECT_EQ(status.text(), kSending) << "each send starts from the sending line";
}

// The HTTP double is declared outside the block, so it outlives the app and still holds the open
// request. Completing it runs the answer path with the app destroyed. There is nothing left to
// inspect, so the test passes by getting through that call without a crash.
TEST(ShareAnswer, AnAnswerAfterTheAppIsGoneTouchesNothing) {
    test::RecordingHttp http;
    {
        test::AppOptions options;
        options.http = &http;
        test::AppFixture f(options);
        f.storeProfile(23, 2, 2, 4);
        f.launch();
        // Enter sends from the main menu, so the form need not be opened first.
        f.input().press(DeviceKey::Enter);
        ASSERT_EQ(http.requests().size(), 1u);
    }
    http.complete(0, 202);
}

// Enter sends the form from any screen; the close after the send brings the palette back
// only to a form on show, so the palette does not come in over the main menu (or the tips
// and kit sections) with the state still naming them.
TEST_F(LooksTest, EnterOnTheMainMenuSendsTheEmptyPaletteAndLeavesTheMainMenuInPlace) {
    launchAs(6);
    f.input().press(DeviceKey::Enter);
    ASSERT_EQ(f.http().requests().size(), 1u);
    for (const auto& [name, value] : f.http().requests()[0].vars) EXPECT_EQ(value, "") << name;

    // Twice the 1.5 s wait, so the send's close has run by now and any slide it started would have
    // ended.
    f.advance(3);
    EXPECT_FALSE(app().makeupColors->visible());
    EXPECT_TRUE(app().isMainMenuOn);
    EXPECT_EQ(app().masterMenu->x(), 0);
    EXPECT_EQ(app().shareMC->currentFrame(), 1) << "the form is put back for its next opening";
}

}  // namespace
}  // namespace lumesca
