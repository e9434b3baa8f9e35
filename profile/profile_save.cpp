// The end of the wizard: the store write, the confirmation and the way to the main menu.
#include "app/makeup_app_proto.h"
#include "profile/profile_store.h"

namespace lumesca {

namespace {

constexpr double kConfirmationFadeSeconds = 0.25;
// A tween that changes nothing, only to wait before the status text changes.
constexpr double kSavingShownDelay = 1.5;
constexpr double kSavingShownSeconds = 1;
constexpr double kStatusFadeDelay = 1;
constexpr double kStatusFadeSeconds = 0.5;

std::string digits(const std::optional<int>& code) { return code ? std::to_string(*code) : std::string(); }

}  // namespace

// A repeated hair commit runs all of this again; its tweens take over from the earlier
// ones, so the main menu opens once, at the end of the last sequence.
void makeupApp_proto::saveProfileData(int type) {
    profileSetupConfirmation->playFrom(2);
    profileStatusTxt->setText("Saving Profile Data");
    profileStatusTxt->setAlpha(1);
    profileSaveFailed =
        !profile::writeProfile(*profileSettings, {type, fid.value_or(0), eid.value_or(0), hid.value_or(0)});
    profileSetupConfirmation->setVisible(true);
    tweens().tweenAlpha(*profileSetupConfirmation, 1, kConfirmationFadeSeconds);
    TrackThis("PROFILE SETUP COMPLETE - Skin: " + digits(fid));
    TrackThis("PROFILE SETUP COMPLETE - Eyes: " + digits(eid));
    TrackThis("PROFILE SETUP COMPLETE - Hair: " + digits(hid));
    tweens().tweenAlpha(*profileStatusTxt, 1, kSavingShownSeconds, kSavingShownDelay, [this] { setupComplete(); });
}

// A failed write still ends on the main menu, with the new type held for this run, but
// the confirmation must not claim the profile was kept.
void makeupApp_proto::setupComplete() {
    profileStatusTxt->setText(profileSaveFailed ? "Profile could not be saved" : "Profile Setup Complete");
    tweens().tweenAlpha(*profileStatusTxt, 0, kStatusFadeSeconds, kStatusFadeDelay,
                        [this] { navMaster("Main Menu", nullptr, false); });
}

}  // namespace lumesca
