// The palette screen: nine swatches of the current palette and what opens from them.
#include "looks/slots.h"
#include "looks/tint.h"

namespace lumesca {

namespace {
// Longer than the slide, which ends after 0.25 + 0.5 = 0.75 seconds, so the swatches go on
// changing colour for a moment once the screen is in place.
constexpr double kSwatchTintSeconds = 1.0;
constexpr double kSlideDelay = 0.25;
constexpr double kSlideSeconds = 0.5;
}  // namespace

// Tints, labels and handlers are set up before showMakeupColorsComplete schedules the slide. That
// method is called directly here, not as the end of an animation.
void makeupApp_proto::showMakeupColors() {
    enableBackButton();
    titleMaster(makeupLookTitle, false);
    tintPaletteSwatches(kSwatchTintSeconds);
    for (const looks::Slot& slot : looks::slots())
        arm(bind(std::string("makeupPalete/") + slot.buttonElement), slot.handlerName, slot.handler);
    arm(*previewButton, "loadFaceChart", &makeupApp_proto::loadFaceChart);
    arm(*shareBttn, "showShareMenu", &makeupApp_proto::showShareMenu);
    arm(*looksTipButton, "lookTipsPressed", &makeupApp_proto::lookTipsPressed);
    showMakeupColorsComplete();
}

// The swatches in the current palette's colours, and their buttons saying them.
void makeupApp_proto::tintPaletteSwatches(double seconds) {
    for (const looks::Slot& slot : looks::slots()) {
        // The tint comes from the swatch field and the label from the colour value, so the two
        // agree only after assignSwatches has run for the loaded entry.
        looks::tintTo(tweens(), bind(std::string("makeupPalete/") + slot.swatchElement), this->*slot.swatch, seconds);
        bind(std::string("makeupPalete/") + slot.buttonElement).setLabel(looks::spokenSlot(*this, slot));
    }
}

void makeupApp_proto::showMakeupColorsComplete() {
    closeDetailsWindowComplete();
    looksMode = "palette";
    nameBackAsOneStep();
    // Parked at xMoveAmount before it is made visible, so the screen does not show in its final
    // place during the delay.
    makeupColors->setX(xMoveAmount);
    makeupColors->setAlpha(1);
    makeupColors->setVisible(true);
    tweens().startGroup(kSlideDelay, {
                                         {masterLookMenu, TweenProperty::X, -xMoveAmount, {}, kSlideSeconds, {}},
                                         {makeupColors, TweenProperty::X, 0, {}, kSlideSeconds, {}},
                                     });
}

// The entry slide in reverse. The palette is moved away but not hidden; resetLooks does that.
void makeupApp_proto::paletteBack() {
    tweens().tweenX(*masterLookMenu, 0, kSlideSeconds);
    tweens().tweenX(*makeupColors, xMoveAmount, kSlideSeconds);
    titleMaster("Looks Menu", false);
    looksMode = "menu";
    updateBackButtonText("MENU");
}

}  // namespace lumesca
