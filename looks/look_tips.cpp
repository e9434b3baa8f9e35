// Look tips: one drawn page of advice per look, slid in over the palette screen.
#include "looks/look_table.h"

namespace lumesca {

namespace {
constexpr double kSlideSeconds = 0.5;
}  // namespace

void makeupApp_proto::lookTipsPressed() {
    closeDetailsWindowComplete();
    resetLookTips();
    // With no look chosen (Enter brought the palette in) the earlier page, if any, is kept.
    const looks::Look* look = looks::lookByTitle(makeupLookTitle);
    if (look) {
        lookMC = this->*look->tipPage;
        lookMC->setX(xMoveAmount);
        lookMC->setVisible(true);
        lookMC->setAlpha(1);
    }
    looksMode = "tips";
    nameBackAsOneStep();
    titleMaster(look ? makeupLookTitle + " Tips" : "Tips", false);
    lookTipMC->setVisible(true);
    if (lookMC) tweens().tweenX(*lookMC, 0, kSlideSeconds);
    tweens().tweenX(*makeupColors, -xMoveAmount, kSlideSeconds);
}

void makeupApp_proto::resetLookTips() {
    lookTipMC->setVisible(false);
    lookTipMC->setX(0);
    for (Element* page : {lookTip1, lookTip2, lookTip3}) page->setVisible(false);
}

void makeupApp_proto::lookTipsBack() {
    tweens().tweenX(*lookTipMC, xMoveAmount, kSlideSeconds);
    tweens().tweenX(*makeupColors, 0, kSlideSeconds, 0, [this] { resetLookTips(); });
    titleMaster(makeupLookTitle, false);
    looksMode = "palette";
}

}  // namespace lumesca
