// The pro tips browser: tips menu, three categories, their topic pages, and back.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;
using Handler = void (P::*)();

constexpr double kSlideSeconds = 0.5;

// The values index kCategories, so their order must match its rows: Face is 1 and selects the
// second row.
enum Category { Eyes, Face, Lips };

// One row describes everything that differs between categories. The elements are held as pointers
// to members, so the table can be a compile-time constant and each use resolves them against the
// app object it is working on.
struct TipCategory {
    Element* P::*button;  // in the tips menu page
    const char* handlerName;
    Handler handler;
    Element* P::*page;
    Element* P::*topicMenu;  // in the category page
    std::string_view mode;
    const char* event;
};

constexpr std::array<TipCategory, 3> kCategories{{
    {&P::tipsEyesButton, "tipsEyesPressed", &P::tipsEyesPressed, &P::tipsEyesMC, &P::proTipsEyesMenu, "eyes",
     "ACTION - Tips Eyes - Pressed"},
    {&P::tipsFaceButton, "tipsFacePressed", &P::tipsFacePressed, &P::tipsFaceMC, &P::proTipsFaceMenu, "face",
     "ACTION - Tips Face - Pressed"},
    {&P::tipsLipsButton, "tipsLipsPressed", &P::tipsLipsPressed, &P::tipsLipsMC, &P::proTipsLipsMenu, "lips",
     "ACTION - Tips Lips - Pressed"},
}};

// The values index kTopics and must follow its row order across all categories: Blush is 3, the
// first Face row.
enum Topic { EyeShadow, EyeBrows, EyeLiner, Blush, Foundation, Concealer, LipLiner, Lipstick };

struct TipTopic {
    Category category;
    Element* P::*button;  // in its category's topic menu
    const char* handlerName;
    Handler handler;
    Element* P::*page;  // in its category page
    // Shares tipMode with the category modes, so a mode must be unique across both tables;
    // tipsBack looks through the categories first and would take a duplicate for a category.
    std::string_view mode;
    const char* event;
};

constexpr std::array<TipTopic, 8> kTopics{{
    {Eyes, &P::proTipsEyeShadowButton, "tipsEyeShadowPressed", &P::tipsEyeShadowPressed, &P::proTipsEyeShadowMC,
     "eye shadow", "ACTION - Tips Eye Shadow - Pressed"},
    {Eyes, &P::proTipsEyeBrowsButton, "tipsEyeBrowsPressed", &P::tipsEyeBrowsPressed, &P::proTipsEyeBrowsMC,
     "eye brows", "ACTION - Tips Eyebrows - Pressed"},
    {Eyes, &P::proTipsEyeLinerButton, "tipsEyeLinerPressed", &P::tipsEyeLinerPressed, &P::proTipsEyeLinerMC,
     "eye liner", "ACTION - Tips Eyeliner - Pressed"},
    {Face, &P::proTipsFaceBlushButton, "tipsFaceBlushPressed", &P::tipsFaceBlushPressed, &P::proTipsFaceBlushMC,
     "blush", "ACTION - Tips Face Blush - Pressed"},
    {Face, &P::proTipsFaceFoundationButton, "tipsFaceFoundationPressed", &P::tipsFaceFoundationPressed,
     &P::proTipsFaceFoundationMC, "foundation", "ACTION - Tips Face Foundation - Pressed"},
    {Face, &P::proTipsFaceConcealerButton, "tipsFaceConcealerPressed", &P::tipsFaceConcealerPressed,
     &P::proTipsFaceConcealerMC, "concealer", "ACTION - Tips Face Concealer - Pressed"},
    {Lips, &P::proTipsLipsLinerButton, "tipsLipsLinerPressed", &P::tipsLipsLinerPressed, &P::proTipsLipsLinerMC,
     "lip liner", "ACTION - Tips Lip Liner - Pressed"},
    {Lips, &P::proTipsLipsLipstickButton, "tipsLipsLipstickPressed", &P::tipsLipsLipstickPressed,
     &P::proTipsLipsLipstickMC, "lipstick", "ACTION - Tips Lips Lipstick - Pressed"},
}};

// Returns a pointer into the table itself, so the table must outlive the result; the two tables
// here are constants. An unset mode and one that matches no row both give nullptr.
template <typename Row, std::size_t N>
const Row* rowWithMode(const std::array<Row, N>& table, const std::optional<std::string>& mode) {
    if (!mode) return nullptr;
    auto it = std::find_if(table.begin(), table.end(), [&](const Row& row) { return row.mode == *mode; });
    return it == table.end() ? nullptr : &*it;
}

// Leaves alpha alone; callers that need the element opaque set it themselves.
void placeShown(Element& e, double x) {
    e.setX(x);
    e.setVisible(true);
}

// The topic page starts at xMoveAmount and slides to 0 while its category's topic menu moves out
// to -xMoveAmount. The category page holding both stays where it is, which is why tipsBack has
// only these two to reverse.
void openTopic(P& app, TweenEngine& tweens, const TipTopic& topic) {
    app.tipMode = std::string(topic.mode);
    app.nameBackAsOneStep();
    Element& page = *(app.*topic.page);
    placeShown(page, P::xMoveAmount);
    page.setAlpha(1);
    tweens.tweenX(page, 0, kSlideSeconds);
    tweens.tweenX(*(app.*kCategories[topic.category].topicMenu), -P::xMoveAmount, kSlideSeconds);
    app.TrackThis(topic.event);
}

}  // namespace

void makeupApp_proto::tipsMenuButtonPressed() {
    TrackThis("ACTION - Tips Menu Button - Pressed");
    launchTipsMenu();
}

void makeupApp_proto::launchTipsMenu() {
    closeSections();
    placeShown(*tipMenuMC, xMoveAmount);
    tipMenuMC->setAlpha(1);
    placeShown(*tipMenu, 0);
    navMaster("tips Menu", nullptr, false);
}

// The main menu is remembered, so leaving the section slides it back in from the left.
// The section opens on its menu whatever page it was left on (the Menu key leaves any).
void makeupApp_proto::tipsMenuCommand() {
    // Without the reset, a section left on "eye liner" would open on its menu while the next
    // tipsBack still tried to close that topic. A mode that names no page is left as it is, since
    // tipsBack already treats it as the menu.
    if (rowWithMode(kCategories, tipMode) || rowWithMode(kTopics, tipMode)) tipMode = "tipMenu";
    for (const TipCategory& category : kCategories) {
        tweens().stop(*(this->*category.page));
        (this->*category.page)->setVisible(false);
    }
    // A slide still running from openTipCategory or hideTipMenu would otherwise carry the menu
    // away from the 0 set below.
    tweens().stop(*tipMenu);
    placeShown(*tipMenuMC, xMoveAmount);
    placeShown(*tipMenu, 0);
    tipMenu->setAlpha(1);
    for (const TipCategory& category : kCategories)
        arm(*(this->*category.button), category.handlerName, category.handler);
    currentMC = masterMenu;
    tweens().tweenX(*masterMenu, -xMoveAmount, kSlideSeconds);
    tweens().tweenX(*tipMenuMC, 0, kSlideSeconds);
}

void makeupApp_proto::openTipCategory(int index) {
    // at() throws for an index outside 0 to 2, a negative one included, before anything has been
    // changed.
    const TipCategory& category = kCategories.at(static_cast<std::size_t>(index));
    Element& page = *(this->*category.page);
    page.setX(xMoveAmount);
    tipMode = std::string(category.mode);
    nameBackAsOneStep();
    // Compares addresses, which works because category is a reference to a table row; a copy would
    // match none and hide all three pages.
    for (const TipCategory& other : kCategories) (this->*other.page)->setVisible(&other == &category);
    // On its topic menu, whatever topic it was left on.
    Element& topicMenu = *(this->*category.topicMenu);
    tweens().stop(topicMenu);
    placeShown(topicMenu, 0);
    for (const TipTopic& topic : kTopics) {
        // Only this category's rows are armed and reset: Face (1) handles blush, foundation and
        // concealer.
        if (topic.category != index) continue;
        arm(*(this->*topic.button), topic.handlerName, topic.handler);
        // A topic page left through the Menu key may still stand at 0, over the topic menu, and
        // one closed by tipsBack is moved aside but stays visible.
        tweens().stop(*(this->*topic.page));
        (this->*topic.page)->setVisible(false);
    }
    tweens().tweenX(*tipMenu, -xMoveAmount, kSlideSeconds);
    tweens().tweenX(page, 0, kSlideSeconds);
    TrackThis(category.event);
}

void makeupApp_proto::tipsEyesPressed() { openTipCategory(Eyes); }
void makeupApp_proto::tipsFacePressed() { openTipCategory(Face); }
void makeupApp_proto::tipsLipsPressed() { openTipCategory(Lips); }

// Handler takes no arguments, so each topic needs its own member to supply its row. The constant
// must name the row that lists this same handler.
void makeupApp_proto::tipsEyeShadowPressed() { openTopic(*this, tweens(), kTopics[EyeShadow]); }
void makeupApp_proto::tipsEyeBrowsPressed() { openTopic(*this, tweens(), kTopics[EyeBrows]); }
void makeupApp_proto::tipsEyeLinerPressed() { openTopic(*this, tweens(), kTopics[EyeLiner]); }
void makeupApp_proto::tipsFaceBlushPressed() { openTopic(*this, tweens(), kTopics[Blush]); }
void makeupApp_proto::tipsFaceFoundationPressed() { openTopic(*this, tweens(), kTopics[Foundation]); }
void makeupApp_proto::tipsFaceConcealerPressed() { openTopic(*this, tweens(), kTopics[Concealer]); }
void makeupApp_proto::tipsLipsLinerPressed() { openTopic(*this, tweens(), kTopics[LipLiner]); }
void makeupApp_proto::tipsLipsLipstickPressed() { openTopic(*this, tweens(), kTopics[Lipstick]); }

// One level up; any value that names no page means the tips menu itself.
void makeupApp_proto::tipsBack() {
    // From "eye liner", successive calls set "eyes", then "tipMenu", and the third leaves the
    // section.
    if (const TipCategory* category = rowWithMode(kCategories, tipMode)) {
        tweens().tweenX(*tipMenu, 0, kSlideSeconds);
        tweens().tweenX(*(this->*category->page), xMoveAmount, kSlideSeconds);
        tipMode = "tipMenu";
        updateBackButtonText("BACK");
        return;
    }
    if (const TipTopic* topic = rowWithMode(kTopics, tipMode)) {
        // The topic's row supplies its parent category, so the mode needs no history: "blush"
        // leads to kCategories[1] and the mode "face".
        const TipCategory& category = kCategories[topic->category];
        tweens().tweenX(*(this->*topic->page), xMoveAmount, kSlideSeconds);
        tweens().tweenX(*(this->*category.topicMenu), 0, kSlideSeconds);
        tipMode = std::string(category.mode);
        return;
    }
    tipMode = "tipMenu";
    hideTipMenu();
}

// Hides nothing: the main menu slides in over the section.
void makeupApp_proto::hideTipMenu() {
    navMaster("Main Menu", nullptr, false);
    tweens().tweenX(*masterMenu, 0, kSlideSeconds);
    // Moves the menu page and not tipMenuMC, so both have to be placed again on the next opening,
    // as launchTipsMenu and tipsMenuCommand do.
    tweens().tweenX(*tipMenu, xMoveAmount, kSlideSeconds);
}

}  // namespace lumesca
