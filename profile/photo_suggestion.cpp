// "Suggest from a photo" on the wizard's first screen: the colours of the face on a photo,
// each matched to the nearest of its step's values. The steps open on them; the user
// still confirms each one, so nothing is stored that was not seen.
#include "app/makeup_app_proto.h"
#include "profile/setup_steps.h"

namespace lumesca {

namespace {

constexpr const char* kIntro = "Three quick steps \u00b7 about a minute";
constexpr const char* kWorking = "Looking at your photo\u2026";
constexpr const char* kButtonLabel = "Suggest from a photo";
constexpr const char* kModelMissingLabel = "Suggest from a photo: face model not installed";

}  // namespace

void makeupApp_proto::refreshSuggestButton() {
    const bool available = platform_.photos.unavailable().empty();
    bind("setupScreens/beginSetupMC/suggestButton/label").setText(available ? kButtonLabel : kModelMissingLabel);
    bind("setupScreens/beginSetupMC/suggestStatus").setText(kIntro);
    arm(bind("setupScreens/beginSetupMC/suggestButton"), "suggestFromPhotoPressed", &makeupApp_proto::suggestFromPhotoPressed);
}

void makeupApp_proto::suggestFromPhotoPressed() {
    const std::string unavailable = platform_.photos.unavailable();
    if (!unavailable.empty()) {
        bind("setupScreens/beginSetupMC/suggestStatus").setText(unavailable);
        return;
    }
    if (suggestionWorking) return;
    platform_.clock.cancel();
    platform_.photos.pick([this](const std::string& file) { suggestionPhotoChosen(file); });
}

// A photo chosen once the first screen has gone is not read.
void makeupApp_proto::suggestionPhotoChosen(const std::string& file) {
    if (setupStage != "0" || !setupMc->visible() || !beginSetupMC->visible()) return;
    suggestionWorking = true;
    bind("setupScreens/beginSetupMC/suggestStatus").setText(kWorking);
    platform_.photos.open(file, [this](const PhotoFace& face) { suggestionPhotoRead(face); });
}

// An answer that comes once the first screen has gone changes nothing.
void makeupApp_proto::suggestionPhotoRead(const PhotoFace& face) {
    suggestionWorking = false;
    const bool stillAsked = setupStage == "0" && setupMc->visible() && beginSetupMC->visible();
    const std::optional<FaceColours> colours = face.state == PhotoState::Ready ? platform_.photos.colours() : std::nullopt;
    photoScreensLeft();
    if (!stillAsked) return;
    if (!colours) {
        bind("setupScreens/beginSetupMC/suggestStatus").setText(face.message);
        return;
    }
    Suggestion s;
    std::string* chosen[] = {&s.skin, &s.eyes, &s.hair};
    const auto steps = profile::setupSteps();
    for (std::size_t i = 0; i < steps.size(); ++i)
        *chosen[i] = std::string(nearestOption((*colours).*steps[i].measured, steps[i].colours));
    suggestion = s;
    startSetupComplete();
}

std::optional<std::string> makeupApp_proto::suggestedValue(std::string_view mode) const {
    if (!suggestion) return std::nullopt;
    if (mode == "skin") return suggestion->skin;
    if (mode == "eyes") return suggestion->eyes;
    if (mode == "hair") return suggestion->hair;
    return std::nullopt;
}

}  // namespace lumesca
