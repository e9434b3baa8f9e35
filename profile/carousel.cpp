// The wizard's carousels: one value per screen width, moved by the arrows or a swipe.
#include <cctype>

#include "app/makeup_app_proto.h"
#include "profile/setup_steps.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

constexpr double kSlideSeconds = 0.5;
constexpr double kArrowDisabledAlpha = 0.1;

// One place along the open step's carousel: +1 forward, -1 back. The back arrow is off
// exactly while the first value shows, the forward arrow while the last one does.
void moveCarousel(P& app, TweenEngine& tweens, int direction) {
    const profile::SetupStep* step = profile::setupStepNamed(app.setupMode);
    if (step == nullptr) return;
    const std::optional<int> from = profile::placeOf(*step, app.currentNavSetupTxt);
    if (!from) return;
    const int to = *from + direction;
    const int last = static_cast<int>(step->values.size()) - 1;
    if (to < 0 || to > last) return;

    app.currentNavSetupTxt = std::string(step->values[to]);
    app.updateNavStatusText();
    Element& strip = *(app.*step->strip);
    if (*from == 0) strip.setX(0);
    tweens.tweenX(strip, -P::xMoveAmount * to, kSlideSeconds);
    if (*from == 0) app.enableProfileSetupBackButton();
    if (*from == last) app.enableProfileSetupForwardButton();
    if (to == 0) app.disableProfileSetupBackButton();
    if (to == last) app.disableProfileSetupForwardButton();
}

void setArrow(Element& arrow, bool& active, bool enabled) {
    active = enabled;
    arrow.setEnabled(enabled);
    arrow.setAlpha(enabled ? 1 : kArrowDisabledAlpha);
}

}  // namespace

void makeupApp_proto::updateNavStatusText() {
    std::string label = currentNavSetupTxt;
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    navStatusTxt->setText(label);
    if (const profile::SetupStep* step = profile::setupStepNamed(setupMode)) {
        navStatusTxt->setLabel(profile::spokenStep(*step, currentNavSetupTxt));
    }
}

// A disabled arrow still takes taps; they do nothing.
void makeupApp_proto::setupNavigateForward() {
    if (forwardButtonActive) moveCarousel(*this, tweens(), +1);
}

void makeupApp_proto::setupNavigateBack() {
    if (backButtonActive) moveCarousel(*this, tweens(), -1);
}

void makeupApp_proto::setupNavigateForwardGesture() { moveCarousel(*this, tweens(), +1); }

void makeupApp_proto::setupNavigateBackGesture() { moveCarousel(*this, tweens(), -1); }

// Swipes move the carousel only in a wizard opened from the setup button, like the arrows.
void makeupApp_proto::onSwipe(int offset) {
    if (!setupModeIsOn) return;
    if (offset == -1 && forwardButtonActive) setupNavigateForwardGesture();
    if (offset == +1 && backButtonActive) setupNavigateBackGesture();
}

void makeupApp_proto::enableProfileSetupForwardButton() { setArrow(*setupNavGoFowardArrow, forwardButtonActive, true); }
void makeupApp_proto::disableProfileSetupForwardButton() {
    setArrow(*setupNavGoFowardArrow, forwardButtonActive, false);
}
void makeupApp_proto::enableProfileSetupBackButton() { setArrow(*setupNavGoBackArrow, backButtonActive, true); }
void makeupApp_proto::disableProfileSetupBackButton() { setArrow(*setupNavGoBackArrow, backButtonActive, false); }

}  // namespace lumesca
