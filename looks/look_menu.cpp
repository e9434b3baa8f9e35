// The look menu: entrance to the looks family, choice of a look and of its entry.
#include <optional>

#include "looks/look_table.h"

namespace lumesca {

namespace {

// The recorded event follows the whole selection, the palette's slide already scheduled.
void pressLookButton(makeupApp_proto& app, const looks::Look& look) {
    app.launchMakeupColors(std::string(look.menuKey));
    app.TrackThis(std::string(look.event));
}

// A profile type that is not a whole number from 1 to 36 (or none at all) picks entry 1.
int entryNumberFor(const std::optional<int>& profileType) {
    return profileType && *profileType >= 1 && *profileType <= 36 ? *profileType : 1;
}

}  // namespace

void makeupApp_proto::lookMenuButtonPressed() {
    launchLookMenu();
    TrackThis("ACTION - Look Menu Button Pressed");
}

void makeupApp_proto::launchLookMenu() {
    closeSections();
    looksMode = "menu";
    navMaster("Look Menu", nullptr, false);
    for (const looks::Look& look : looks::lookTable())
        arm(bind(std::string("lookMenu/") + look.button), look.handlerName, look.pressed);
    masterLookMenu->setX(xMoveAmount);
    masterLookMenu->setVisible(true);
    masterLookMenu->setAlpha(1);
    tweens().tweenX(*masterMenu, -xMoveAmount, 0.5);
    tweens().tweenX(*masterLookMenu, 0, 0.5);
}

// Stopping the share form drops its pending close after a send too.
void makeupApp_proto::resetLooks() {
    for (Element* screen : {makeupColors, faceChart, shareMC, lookTip1, lookTip2, lookTip3}) {
        tweens().stop(*screen);
        screen->setVisible(false);
    }
    tweens().stop(*lookTipMC);
    resetLookTips();
    closeDetailsWindowComplete();
}

void makeupApp_proto::lookButton1Pressed() { pressLookButton(*this, looks::lookTable()[0]); }
void makeupApp_proto::lookButton2Pressed() { pressLookButton(*this, looks::lookTable()[1]); }
void makeupApp_proto::lookButton3Pressed() { pressLookButton(*this, looks::lookTable()[2]); }

void makeupApp_proto::launchMakeupColors(const std::string& key) {
    const looks::Look* look = looks::lookByMenuKey(key);
    if (!look) return;
    makeupLookTitle = std::string(look->title);
    lookType = std::string(look->key);
    makeupMaster();
}

void makeupApp_proto::makeupMaster() {
    const looks::Look* look = looks::lookByKey(lookType);
    if (!look) return;
    // The entry copies the tip fields into its descriptions, so the tips come first.
    (this->*look->setTips)();
    loadPaletteEntry(lookType, entryNumberFor(profileType));
}

void makeupApp_proto::lookMenuBack() {
    looksMode = looksMode == "menu" ? "mainMenu" : "menu";
    navMaster("Main Menu", masterLookMenu, true);
}

}  // namespace lumesca
