// The make-up kit browser: the kit menu, its four notes pages, and back.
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
// Index of the kit menu itself in kitMC. buildKitArray puts it first, which is why the places in
// the page table start at 1.
constexpr std::size_t kKitMenuPlace = 0;

// These values index kPages, so they must keep the order of its rows. They are not places in
// kitMC: Prep is row 0 but place 1.
enum KitPageId { Prep, Brushes, Sponges, Pencils };

struct KitPage {
    const char* button;  // in the kit menu page
    // A pointer to a member lets the constant table name a field of an app object that does not
    // exist yet. launchKitMenu fills that field with the element it binds.
    Element* P::*buttonField;
    const char* handlerName;
    Handler handler;
    // The step that opens the page. handler, which the button runs, reaches it through
    // pressKitButton.
    Handler show;
    std::size_t place;  // in kitMC
    // Written to kitMode while the page is open and looked up again by kitBack, so it must be
    // unique among the rows and differ from "kitMenu".
    std::string_view mode;
    const char* title;
    const char* showEvent;  // nullptr: the show step records none
    const char* buttonEvent;
};

constexpr std::array<KitPage, 4> kPages{{
    {"prep", &P::kitPrepBttn, "kitPrepButtonPressed", &P::kitPrepButtonPressed, &P::showKitPrep, 1, "prep",
     "Prep Notes", nullptr, "ACTION - Kit Prep Button - Pressed"},
    {"brushes", &P::kitBrushesBttn, "kitBrushesButtonPressed", &P::kitBrushesButtonPressed, &P::showKitBrushes, 2,
     "brushes", "MakeUp Brushes", "ACTION - Show Kit Brushes", "ACTION - Kit Brushes Button - Pressed"},
    {"sponges", &P::kitSpongesBttn, "kitSpongesButtonPressed", &P::kitSpongesButtonPressed, &P::showKitSponges, 3,
     "sponges", "MakeUp Sponges", "ACTION - Show Kit Sponges", "ACTION - Kit Sponges Button - Pressed"},
    {"pencils", &P::kitPencilsBttn, "kitPencilsButtonPressed", &P::kitPencilsButtonPressed, &P::showKitPencils, 4,
     "pencils", "MakeUp Pencils", "ACTION - Show Kit Pencils", "ACTION - Kit Pencils Button - Pressed"},
}};

// Gives null both when no mode is set and when no row has it, as with "kitMenu"; kitBack takes
// either to mean that no notes page is open. The pointer leads into the constant table, so it
// stays valid.
const KitPage* pageWithMode(const std::optional<std::string>& mode) {
    if (!mode) return nullptr;
    auto it = std::find_if(kPages.begin(), kPages.end(), [&](const KitPage& page) { return page.mode == *mode; });
    return it == kPages.end() ? nullptr : &*it;
}

void placeShown(Element& e, double x) {
    e.setX(x);
    e.setVisible(true);
    e.setAlpha(1);
}

// The title and label it sets stay when back returns to the kit menu.
void showKitPage(P& app, TweenEngine& tweens, const KitPage& page) {
    app.kitMode = std::string(page.mode);
    Element& notes = *app.kitMC.at(page.place);
    // The page has to stand at its starting position before the tween begins. It then moves from
    // xMoveAmount to 0 while the kit menu moves from 0 to -xMoveAmount, and kitBack runs both
    // moves in reverse.
    notes.setX(P::xMoveAmount);
    notes.setVisible(true);
    app.updateBackButtonText("BACK");
    app.titleMaster(page.title, false);
    tweens.tweenX(notes, 0, kSlideSeconds);
    tweens.tweenX(*app.kitMC.at(kKitMenuPlace), -P::xMoveAmount, kSlideSeconds);
    if (page.showEvent) app.TrackThis(page.showEvent);
}

// The show step comes first, so its event is recorded ahead of the button's: for brushes, "ACTION
// - Show Kit Brushes" and then "ACTION - Kit Brushes Button - Pressed".
void pressKitButton(P& app, const KitPage& page) {
    (app.*page.show)();
    app.TrackThis(page.buttonEvent);
}

}  // namespace

void makeupApp_proto::kitMenuButtonPressed() {
    launchKitMenu();
    TrackThis("ACTION - Show Kit Menu - Pressed");
}

void makeupApp_proto::launchKitMenu() {
    closeSections();
    makeupKitMC->setVisible(true);
    tipMenu->setVisible(false);
    masterLookMenu->setVisible(false);
    placeShown(*makeupKitMC, xMoveAmount);
    for (const KitPage& page : kPages) {
        Element& button = bind(std::string("makeupKitMC/kitMenuMC/") + page.button);
        this->*page.buttonField = &button;
        arm(button, page.handlerName, page.handler);
    }
    navMaster("kit menu", nullptr, false);
}

// Unlike the tips section, the main menu is not remembered here. The section opens on its
// menu whatever notes page it was left on (the Menu key leaves any).
void makeupApp_proto::kitMenuCommand() {
    if (pageWithMode(kitMode)) kitMode = "kitMenu";
    for (Element* page : kitMC) tweens().stop(*page);
    for (std::size_t place = kKitMenuPlace + 1; place < kitMC.size(); ++place) kitMC[place]->setVisible(false);
    placeShown(*makeupKitMC, xMoveAmount);
    placeShown(*kitMenu, 0);
    tweens().tweenX(*masterMenu, -xMoveAmount, kSlideSeconds);
    tweens().tweenX(*makeupKitMC, 0, kSlideSeconds);
}

// The pages in list order; the notes pages and back address them by place.
void makeupApp_proto::buildKitArray() { kitMC = {kitMenu, prepNotesMC, brushNotesMC, spongeNotesMC, pencilNotesMC}; }

void makeupApp_proto::kitPrepButtonPressed() { pressKitButton(*this, kPages[Prep]); }
void makeupApp_proto::kitBrushesButtonPressed() { pressKitButton(*this, kPages[Brushes]); }
void makeupApp_proto::kitSpongesButtonPressed() { pressKitButton(*this, kPages[Sponges]); }
void makeupApp_proto::kitPencilsButtonPressed() { pressKitButton(*this, kPages[Pencils]); }

void makeupApp_proto::showKitPrep() { showKitPage(*this, tweens(), kPages[Prep]); }
void makeupApp_proto::showKitBrushes() { showKitPage(*this, tweens(), kPages[Brushes]); }
void makeupApp_proto::showKitSponges() { showKitPage(*this, tweens(), kPages[Sponges]); }
void makeupApp_proto::showKitPencils() { showKitPage(*this, tweens(), kPages[Pencils]); }

// From a notes page to the kit menu; from the kit menu (any other value) to the main menu.
void makeupApp_proto::kitBack() {
    if (const KitPage* page = pageWithMode(kitMode)) {
        tweens().tweenX(*kitMC.at(kKitMenuPlace), 0, kSlideSeconds);
        tweens().tweenX(*kitMC.at(page->place), xMoveAmount, kSlideSeconds);
        // This value matches no row, so the next call falls through to the main menu.
        kitMode = "kitMenu";
        return;
    }
    navMaster("Main Menu", makeupKitMC, true);
}

}  // namespace lumesca
