// The main menu: its launch, its slide back in, and the device's Menu key.
#include <array>

#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

constexpr double kSlideSeconds = 0.5;

struct MenuButton {
    const char* path;
    const char* handlerName;
    void (P::*handler)();
};

constexpr std::array<MenuButton, 3> kMenuButtons{{
    {"appMainMenuMC/lookMainMenuButton", "lookMenuButtonPressed", &P::lookMenuButtonPressed},
    {"appMainMenuMC/tipsMainMenuButton", "tipsMenuButtonPressed", &P::tipsMenuButtonPressed},
    {"appMainMenuMC/kitMainMenuButton", "kitMenuButtonPressed", &P::kitMenuButtonPressed},
}};

void placeMenu(Element& menu, double x) {
    menu.setX(x);
    menu.setVisible(true);
    menu.setAlpha(1);
}

}  // namespace

// When the remembered screen is the main menu itself, the slide to 0 takes over from
// the slide out, so the menu simply comes in from the left and nothing is reset.
void makeupApp_proto::mainMenuSlide() {
    titleMaster(mainMenuTitle, false);
    Element* outgoing = currentMC;
    currentMC = masterMenu;
    launchMainMenu();
    if (outgoing == nullptr) {
        placeMenu(*masterMenu, 0);
        return;
    }
    placeMenu(*masterMenu, -xMoveAmount);
    // A section opened meanwhile (the Menu key puts the menu in place at once) is left open.
    tweens().tweenX(*outgoing, xMoveAmount, kSlideSeconds, 0, [this] {
        if (isMainMenuOn) resetSubMenus();
    });
    tweens().tweenX(*masterMenu, 0, kSlideSeconds);
}

void makeupApp_proto::resetSubMenus() {
    makeupKitMC->setVisible(false);
    tipMenuMC->setVisible(false);
    masterLookMenu->setVisible(false);
}

void makeupApp_proto::closeSections() {
    setupMc->setVisible(false);
    resetSubMenus();
    resetLooks();
}

void makeupApp_proto::launchMainMenu() {
    masterMenu->setVisible(true);
    masterMenu->setAlpha(1);
    for (const MenuButton& button : kMenuButtons) arm(bind(button.path), button.handlerName, button.handler);
}

void makeupApp_proto::resetMainMenu() {
    masterMenu->setVisible(false);
    masterMenu->setAlpha(0);
    masterMenu->setX(0);
}

// The Menu key puts the main menu back in place and leaves every mode as it is; a slide
// of the menu still under way would carry it off again.
void makeupApp_proto::gotoMainMenu() {
    tweens().stop(*masterMenu);
    resetMainMenu();
    launchMainMenu();
}

// Back's fallback. With no screen remembered the mode's slide puts the menu at 0 at once;
// with the menu remembered its own slide from -480 takes over from this one.
void makeupApp_proto::showMainMenu(bool /*flag*/) {
    setupMc->setVisible(false);
    disableBackButton();
    masterMenu->setX(-xMoveAmount);
    masterMenu->setVisible(true);
    tweens().tweenX(*masterLookMenu, xMoveAmount, kSlideSeconds);
    tweens().tweenX(*masterMenu, 0, kSlideSeconds);
    navMaster("Main Menu", nullptr, false);
}

}  // namespace lumesca
