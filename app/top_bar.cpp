// The top bar: title, setup button and back button.
#include "app/makeup_app_proto.h"
#include "looks/slots.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

constexpr double kTopBarFadeSeconds = 1;
constexpr double kButtonFadeSeconds = 0.5;
constexpr double kDisabledAlpha = 0.25;

// One button state as data. The pointers to members let switchButton serve both buttons, and the
// flag is what the tap handler consults, not the alpha.
struct ButtonSwitch {
    bool P::*flag;
    Element* P::*button;
    bool enabled;
    bool show;  // a disabled button stays visible, dimmed
    double alpha;
};

// Does not make the button visible, so it relies on an earlier disable having done so. Both start
// states set by setTopNav disable Back, which brings it back after visibilityKiller.
constexpr ButtonSwitch kEnableBack{&P::isBackButtonEnabled, &P::mainBackButton, true, false, 1};
constexpr ButtonSwitch kDisableBack{&P::isBackButtonEnabled, &P::mainBackButton, false, true, kDisabledAlpha};
constexpr ButtonSwitch kEnableSetup{&P::isSetupButtonEnabled, &P::userSetupBttn, true, true, 1};
constexpr ButtonSwitch kDisableSetup{&P::isSetupButtonEnabled, &P::userSetupBttn, false, true, kDisabledAlpha};

// The flag changes at once; the look follows.
void switchButton(P& app, TweenEngine& tweens, const ButtonSwitch& s) {
    app.*s.flag = s.enabled;
    Element& button = *(app.*s.button);
    button.setEnabled(s.enabled);
    if (s.show) button.setVisible(true);
    tweens.tweenAlpha(button, s.alpha, kButtonFadeSeconds);
}

}  // namespace

void makeupApp_proto::setTopNav() {
    arm(*userSetupBttn, "setupClickHandler", &P::setupClickHandler);
    arm(*mainBackButton, "backClickHandler", &P::backClickHandler);
    // Hides whatever an earlier navMaster call made visible; the buttons return when the bar's
    // fade ends.
    visibilityKiller(*userSetupBttn);
    visibilityKiller(*mainBackButton);
    topNav->setAlpha(0);
    topNav->setVisible(true);
    // bypassSetup is read when the fade ends, a second later. A completed profile gets Setup
    // enabled and Back dimmed; a first run gets both dimmed.
    tweens().tweenAlpha(*topNav, 1, kTopBarFadeSeconds, 0, [this] {
        if (bypassSetup)
            setMenuStartNav();
        else
            setStartNav();
    });
}

void makeupApp_proto::setStartNav() {
    disableSetupButton();
    disableBackButton();
}

void makeupApp_proto::setMenuStartNav() {
    enableSetupButton();
    disableBackButton();
}

void makeupApp_proto::setupClickHandler() {
    // A dimmed button stays visible and its handler stays armed, so this test is what makes the
    // tap do nothing.
    if (isSetupButtonEnabled) navMaster("setup", nullptr, false);
}

void makeupApp_proto::enableBackButton() { switchButton(*this, tweens(), kEnableBack); }
void makeupApp_proto::disableBackButton() { switchButton(*this, tweens(), kDisableBack); }
void makeupApp_proto::enableSetupButton() { switchButton(*this, tweens(), kEnableSetup); }
void makeupApp_proto::disableSetupButton() { switchButton(*this, tweens(), kDisableSetup); }

void makeupApp_proto::updateBackButtonText(const std::string& label) {
    if (mainBackButtonText->text() != label) mainBackButtonText->setText(label);
    mainBackButton->setLabel(label == "MENU" ? "Back to the main menu" : "Back");
}

// The pages opened from a menu keep its "MENU" on show, but back from them goes one step up:
// the reader is told where it goes.
void makeupApp_proto::nameBackAsOneStep() { mainBackButton->setLabel("Back"); }

// With the flag the title names the slot on show; a value that is no slot's name leaves it.
void makeupApp_proto::titleMaster(const std::string& text, bool flag) {
    // The text counts in this branch alone. The Color Details mode sets the flag, so the words
    // "Color Details" it passes are never shown.
    if (!flag) {
        titleTxt->setText(text);
    } else if (looks::slotNamed(makeupCategory) != nullptr) {
        titleTxt->setText(makeupCategory);
    }
}

void makeupApp_proto::visibilityKiller(Element& element) {
    element.setAlpha(0);
    element.setVisible(false);
}

}  // namespace lumesca
