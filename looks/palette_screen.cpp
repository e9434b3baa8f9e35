// The palette screen: nine swatches of the current palette and what opens from them.
#include "looks/slots.h"
#include "looks/tint.h"

namespace lumesca {

namespace {
constexpr double kSwatchTintSeconds = 1.0;
constexpr double kSlideDelay = 0.25;
constexpr double kSlideSeconds = 0.5;
}  // namespace

void makeupApp_proto::showMakeupColors() {
    enableBackButton();
    titleMaster(makeupLookTitle, false);
    for (const looks::Slot& slot : looks::slots()) {
        Element& swatch = bind(std::string("makeupPalete/") + slot.swatchElement);
        looks::tintTo(tweens(), swatch, this->*slot.swatch, kSwatchTintSeconds);
    }
    for (const looks::Slot& slot : looks::slots()) {
        Element& button = bind(std::string("makeupPalete/") + slot.buttonElement);
        arm(button, slot.handlerName, slot.handler);
        button.setLabel(looks::spokenSlot(*this, slot));
    }
    arm(*previewButton, "loadFaceChart", &makeupApp_proto::loadFaceChart);
    arm(*shareBttn, "showShareMenu", &makeupApp_proto::showShareMenu);
    arm(*looksTipButton, "lookTipsPressed", &makeupApp_proto::lookTipsPressed);
    showMakeupColorsComplete();
}

void makeupApp_proto::showMakeupColorsComplete() {
    closeDetailsWindowComplete();
    looksMode = "palette";
    nameBackAsOneStep();
    makeupColors->setX(xMoveAmount);
    makeupColors->setAlpha(1);
    makeupColors->setVisible(true);
    tweens().startGroup(kSlideDelay, {
                                         {masterLookMenu, TweenProperty::X, -xMoveAmount, {}, kSlideSeconds, {}},
                                         {makeupColors, TweenProperty::X, 0, {}, kSlideSeconds, {}},
                                     });
}

void makeupApp_proto::paletteBack() {
    tweens().tweenX(*masterLookMenu, 0, kSlideSeconds);
    tweens().tweenX(*makeupColors, xMoveAmount, kSlideSeconds);
    titleMaster("Looks Menu", false);
    looksMode = "menu";
    updateBackButtonText("MENU");
}

}  // namespace lumesca
