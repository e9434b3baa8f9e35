// Look tips on the compiled scene: the page by look, its title, the reset on the way back.
#include <gtest/gtest.h>

#include "tests/looks_flow.h"

namespace lumesca {
namespace {

using test::kBack;
using test::LooksTest;
using test::P;

// Opens a look's palette, taps its tips button and checks which tip page slides in, under which
// title, and that back restores the palette and hides the tips again. The parameterised test
// covers the round trip for each look; the other two cover a change of look and tips with no look
// chosen. The order of taps matters, because the handler takes the page from the look chosen
// before.
constexpr const char* kTipsButton = "app/makeupPalete/looksTipsButton";

struct TipsCase {
    int button;
    // A pointer to member, because the table is built before any test has an app whose element it
    // could point to.
    Element* P::*page;
    const char* lookTitle;
    const char* tipsTitle;
};

void PrintTo(const TipsCase& c, std::ostream* os) { *os << c.lookTitle; }

class LookTips : public LooksTest, public ::testing::WithParamInterface<TipsCase> {};

TEST_P(LookTips, ShowTheLooksPageAndResetOnTheWayBack) {
    const TipsCase& c = GetParam();
    launchAs(19);
    test::openLook(f, c.button);
    // Kept for comparison, since neither opening the tips nor going back may change the label.
    const std::string label = app().mainBackButtonText->text();
    f.tap(kTipsButton);

    Element* page = app().*c.page;
    EXPECT_EQ(app().lookMC, page);
    EXPECT_EQ(app().titleTxt->text(), c.tipsTitle);
    EXPECT_EQ(app().looksMode, "tips");
    EXPECT_TRUE(app().lookTipMC->visible());
    // Just the page of this look may be visible; the other two must be hidden.
    for (Element* p : {app().lookTip1, app().lookTip2, app().lookTip3}) EXPECT_EQ(p->visible(), p == page);
    EXPECT_EQ(page->x(), 480);
    f.advance(0.5);
    EXPECT_EQ(page->x(), 0);
    EXPECT_EQ(app().makeupColors->x(), -480);
    EXPECT_EQ(app().mainBackButtonText->text(), label);

    f.tap(kBack);
    EXPECT_EQ(app().titleTxt->text(), c.lookTitle);
    EXPECT_EQ(app().looksMode, "palette");
    f.advance(0.5);
    EXPECT_EQ(app().makeupColors->x(), 0);
    EXPECT_FALSE(app().lookTipMC->visible());
    // The container is hidden and back at 0, with its pages hidden too, so nothing of this visit
    // shows in the next one.
    EXPECT_EQ(app().lookTipMC->x(), 0);
    for (Element* p : {app().lookTip1, app().lookTip2, app().lookTip3}) EXPECT_FALSE(p->visible());
    EXPECT_EQ(app().mainBackButtonText->text(), label);
}

INSTANTIATE_TEST_SUITE_P(Looks, LookTips,
                         ::testing::Values(TipsCase{1, &P::lookTip1, "Daytime", "Daytime Tips"},
                                           TipsCase{2, &P::lookTip2, "Glamour", "Glamour Tips"},
                                           TipsCase{3, &P::lookTip3, "Classic Berry", "Classic Berry Tips"}));

TEST_F(LooksTest, TipsOfAnotherLookShowOnlyTheNewPage) {
    launchAs(2);
    test::openLook(f, 1);
    f.tap(kTipsButton);
    f.advance(0.5);
    // Two backs are needed: the first leads from the tips to the palette, the second to the look
    // menu.
    f.tap(kBack);
    f.advance(0.5);
    f.tap(kBack);
    f.advance(0.5);
    f.tap("app/lookMenu/lookButton3");
    f.advance(1.0);
    f.tap(kTipsButton);
    EXPECT_TRUE(app().lookTip3->visible());
    EXPECT_FALSE(app().lookTip1->visible());
    EXPECT_EQ(app().lookTip3->x(), 480);
}

TEST_F(LooksTest, TipsWithNoLookChosenKeepThePageAndTitleThemPlainly) {
    launchAs(2);
    // Enter on the main menu brings in the palette without a look button, so no look has been
    // chosen when the tips open.
    f.input().press(DeviceKey::Enter);
    f.advance(2.0);
    ASSERT_EQ(app().makeupColors->x(), 0);
    // The palette came in under the main menu, which stays on top; the handler runs as a tap would.
    app().lookTipsPressed();
    EXPECT_EQ(app().titleTxt->text(), "Tips");
    EXPECT_EQ(app().looksMode, "tips");
    // There is no page to slide, yet the handler must still set title and sub-mode and move the
    // palette out.
    EXPECT_EQ(app().lookMC, nullptr);
    f.advance(0.5);
    EXPECT_EQ(app().makeupColors->x(), -480);
}

}  // namespace
}  // namespace lumesca
