// The profile setup wizard: its opening, its three steps, their commits and back.
#include <array>

#include "app/makeup_app_proto.h"
#include "profile/setup_steps.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

constexpr double kContainerFadeSeconds = 0.5;
constexpr double kBeginFadeSeconds = 0.25;
constexpr double kSkinFadeSeconds = 0.5;
// The eyes and hair steps come in over the step before: while they fade their controls
// take no tap, so the second tap of a double tap on Next does not commit them unseen.
constexpr double kStepFadeSeconds = 0.25;
constexpr double kBarFadeSeconds = 0.25;
constexpr double kBarFadeDelay = 0.5;

// Everything else the wizard covers: hidden, so none of it takes a tap.
constexpr std::array<Element* P::*, 11> kHiddenForSetup{
    &P::masterMenu,     &P::tipMenuMC,    &P::makeupKitMC,   &P::masterLookMenu,
    &P::makeupColors,   &P::lookTipMC,    &P::mDetails,      &P::brushNotesMC,
    &P::spongeNotesMC,  &P::pencilNotesMC, &P::prepNotesMC,
};

// Hidden and fully transparent, so each fades in from nothing when its turn comes.
constexpr std::array<Element* P::*, 12> kClearedForSetup{
    &P::shareMC,       &P::skinSetupScreen, &P::eyesSetupScreen, &P::hairSetupScreen,
    &P::profileSetupConfirmation, &P::beginSetupMC, &P::setupNav, &P::masterMenu,
    &P::masterLookMenu, &P::tipMenu,         &P::kitMenu,         &P::faceChart,
};

// Every step opens on its first value, whatever an earlier visit left on show.
void showFirstValue(P& app, TweenEngine& tweens, const profile::SetupStep& step) {
    Element& strip = *(app.*step.strip);
    tweens.stop(strip);
    strip.setX(0);
    app.currentNavSetupTxt = std::string(step.values.front());
    app.updateNavStatusText();
    app.enableProfileSetupForwardButton();
    app.disableProfileSetupBackButton();
}

void fadeIn(TweenEngine& tweens, Element& screen) {
    screen.setAlpha(0);
    screen.setVisible(true);
    tweens.tweenAlpha(screen, 1, kStepFadeSeconds);
}

}  // namespace

void makeupApp_proto::launchSetup() {
    hideAllExceptSetup();
    for (Element* P::*element : kClearedForSetup) visibilityKiller(*(this->*element));
    setupStage = "0";
    arm(*setupNavGoFowardArrow, "setupNavigateForward", &P::setupNavigateForward);
    arm(*setupNavGoBackArrow, "setupNavigateBack", &P::setupNavigateBack);
    setupMc->setVisible(true);
    enableProfileSetupForwardButton();
    disableProfileSetupBackButton();
    arm(*setupStartButton, "startSetupComplete", &P::startSetupComplete);
    tweens().tweenAlpha(*setupMc, 1, kContainerFadeSeconds);
    startSetup();
}

// The tips and kit sections are closed under the wizard: back there leads to the main menu.
void makeupApp_proto::hideAllExceptSetup() {
    for (Element* P::*element : kHiddenForSetup) (this->*element)->setVisible(false);
    tipMode = "tips menu";
    kitMode = "kit menu";
}

void makeupApp_proto::startSetup() {
    beginSetupMC->setAlpha(0);
    beginSetupMC->setVisible(true);
    tweens().tweenAlpha(*beginSetupMC, 1, kBeginFadeSeconds);
}

void makeupApp_proto::startSetupComplete() {
    tweens().tweenAlpha(*beginSetupMC, 0, kBeginFadeSeconds, 0, [this] { skinSetup(); });
}

void makeupApp_proto::skinSetup() {
    beginSetupMC->setVisible(false);
    setupStage = "1";
    setupMode = "skin";
    showFirstValue(*this, tweens(), *profile::setupStepNamed("skin"));
    skinSetupScreen->setAlpha(0);
    skinSetupScreen->setVisible(true);
    tweens().stop(*skinSetupScreen);
    tweens().tweenAlpha(*skinSetupScreen, 1, kSkinFadeSeconds);
    setupNav->setVisible(true);
    tweens().tweenAlpha(*setupNav, 1, kBarFadeSeconds, kBarFadeDelay);
    arm(*skinSetupNextBttn, "onClickHandler", &P::onClickHandler);
    arm(*setupTapClick, "onClickHandler", &P::onClickHandler);
}

void makeupApp_proto::eyesSetup() {
    setupStage = "2";
    setupMode = "eyes";
    showFirstValue(*this, tweens(), *profile::setupStepNamed("eyes"));
    enableBackButton();
    fadeIn(tweens(), *eyesSetupScreen);
    arm(bind("setupScreens/setupEyes/nextButton"), "onClickHandler", &P::onClickHandler);
}

// setupStage is already "3", set by the eyes commit.
void makeupApp_proto::hairSetup() {
    setupMode = "hair";
    showFirstValue(*this, tweens(), *profile::setupStepNamed("hair"));
    fadeIn(tweens(), *hairSetupScreen);
    arm(bind("setupScreens/setupHair/nextButton"), "onClickHandler", &P::onClickHandler);
}

// Every next button and the tap area commit the step setupMode names, once its screen has
// come in: the tap area lies under every step, so the scene alone would let a quick second
// tap commit the step the first one is fading in.
void makeupApp_proto::onClickHandler() {
    const profile::SetupStep* step = profile::setupStepNamed(setupMode);
    if (step == nullptr || tweens().moves(*(this->*step->screen))) return;
    if (step->hidesScreenOnCommit) visibilityKiller(*(this->*step->screen));
    if (const auto place = profile::placeOf(*step, currentNavSetupTxt)) this->*step->code = *place + 1;
    if (step->stageAfterCommit) setupStage = step->stageAfterCommit;
    (this->*step->afterCommit)();
}

// Back steps to the step before; the later screen stays shown underneath.
void makeupApp_proto::setupBack() {
    if (setupStage == "3")
        eyesSetup();
    else
        skinSetup();
}

}  // namespace lumesca
