// The palette on the user's own photo: choosing it, the products painted on, before and
// after, saving the picture. The photo is read and painted by the platform's Photos.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/makeup_app_proto.h"
#include "looks/look_table.h"
#include "looks/slots.h"
#include "looks/tint.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

constexpr double kSlideSeconds = 0.5;
constexpr double kPulseSeconds = 0.5;
constexpr double kChipOffAlpha = 0.3;
constexpr double kDisabledAlpha = 0.25;
constexpr double kDividerHalf = 20;    // half the divider art's width
constexpr const char* kChooseMessage = "Choose a photo of your face, looking at the camera, to see this palette on it";
constexpr const char* kModelMissingLabel = "Face model not installed";
constexpr const char* kTryLabel = "Try it on me";

// In slot order.
constexpr std::array<const char*, kMakeupSlots> kChips{
    "foundationChip", "eyeLidChip", "eyeCreaseChip", "eyeLinerChip", "mascaraChip",
    "cheeksChip",     "lipLinerChip", "lipGlossChip", "lipstickChip"};

// In the look table's order.
constexpr std::array<const char*, 3> kLookTabs{"daytimeTab", "glamourTab", "berryTab"};

// Where the photo shows across its picture element, fitted in: from the element's left
// and how wide, in scene units.
std::pair<double, double> shownSpan(const PhotoFace& face, const Element& picture) {
    const Rect box = picture.sceneBounds();
    // Before a photo is read its size is 0 by 0, so the whole element counts as the span and the
    // division below is never by zero.
    if (face.width <= 0 || face.height <= 0) return {0, box.width};
    const double width = std::min(box.width, box.height * face.width / face.height);
    // The narrower of the box and the photo scaled to the box's height, centred. A 1200 x 1600
    // photo in a 400 x 300 box is 225 wide and starts at 87.5.
    return {(box.width - width) / 2, width};
}

// A button that does nothing now shows faint and is said and skipped as disabled.
void enableButton(Element& button, bool enabled) {
    button.setEnabled(enabled);
    button.setAlpha(enabled ? 1 : kDisabledAlpha);
}

// A line over the photo's foot: several faces, a saved picture.
void showNote(P& app, const std::string& text) {
    Element& bar = *app.tryOnMC->find("noteBar");
    bar.setVisible(!text.empty());
    bar.find("note")->setText(text);
}

}  // namespace

void makeupApp_proto::tryOnPressed() {
    looksMode = "Try On";
    navMaster("Try On", nullptr, false);
    showTryOn();
    // The screen opens even when faces can't be found; it then shows the reason instead of asking
    // for a photo.
    if (platform_.photos.unavailable().empty()) tryOnNewPhoto();
}

void makeupApp_proto::showTryOn() {
    // Drops the release of the face model that photoScreensLeft() may have left pending, so a
    // quick return finds it still loaded.
    platform_.clock.cancel();
    tryOn = {};
    // Switched-off products and the divider's place are reset only here, so they carry over from
    // one photo to the next while the screen stays open.
    tryOnShown.fill(true);
    tryOnDivider = 0.5;
    tryOnMC->setX(xMoveAmount);
    tryOnMC->setVisible(true);
    tryOnMC->setAlpha(1);
    tintTryOnChips();
    // Runs at every opening; an element ignores a key it already has, so the handlers don't pile
    // up.
    for (std::size_t i = 0; i < kChips.size(); ++i)
        bind(std::string("tryOnMC/") + kChips[i]).onTap("tryOnToggle", [this, i] { tryOnToggle(static_cast<int>(i)); });
    for (std::size_t i = 0; i < kLookTabs.size(); ++i)
        bind(std::string("tryOnMC/") + kLookTabs[i]).onTap("tryOnLookPressed", [this, i] { tryOnLookPressed(static_cast<int>(i)); });
    arm(bind("tryOnMC/newPhotoButton"), "tryOnNewPhoto", &P::tryOnNewPhoto);
    arm(bind("tryOnMC/saveButton"), "tryOnSave", &P::tryOnSave);
    tryOnPicture->onPointer([this](double x, double) { tryOnPointer(x); });
    refreshTryOn();
    tweens().tweenX(*faceChart, -xMoveAmount, kSlideSeconds);
    tweens().tweenX(*tryOnMC, 0, kSlideSeconds, 0, [this] { showTryOnComplete(); });
}

// Hidden only once the slide is over, as the chart is still in view until then.
void makeupApp_proto::showTryOnComplete() { faceChart->setVisible(false); }

void makeupApp_proto::tintTryOnChips() {
    for (std::size_t i = 0; i < kChips.size(); ++i)
        looks::tintTo(tweens(), bind(std::string("tryOnMC/") + kChips[i] + "/swatch"), this->*looks::slots()[i].colorValue, 0);
}

void makeupApp_proto::tryOnLookPressed(int index) {
    const auto& table = looks::lookTable();
    // The range is tested before the table is indexed. Tapping the look already chosen does
    // nothing.
    if (index < 0 || index >= static_cast<int>(table.size()) || lookType == table[index].key) return;
    const looks::Look& look = table[index];
    makeupLookTitle = std::string(look.title);
    lookType = std::string(look.key);
    // The chips and the photo take their colours from the fields this call fills, so both are
    // redone after it, and the event is tracked only when it succeeds.
    if (!loadLookColours()) return;
    TrackThis(std::string(look.event));
    tintTryOnChips();
    refreshTryOn();
}

void makeupApp_proto::tryOnNewPhoto() {
    if (!platform_.photos.unavailable().empty()) return;
    platform_.photos.pick([this](const std::string& file) { tryOnPhotoChosen(file); });
}

// A photo chosen once the screen has gone is not read.
void makeupApp_proto::tryOnPhotoChosen(const std::string& file) {
    if (looksMode != "Try On" || !tryOnMC->visible()) return;
    tryOn = {};
    // Set before the refresh, which shows the working dots and disables saving, and before the
    // pulse, which would stop at once in any other state.
    tryOn.state = PhotoState::Working;
    platform_.photos.open(file, [this](const PhotoFace& face) { tryOnPhotoRead(face); });
    refreshTryOn();
    pulseTryOnWorking();
}

void makeupApp_proto::tryOnPhotoRead(const PhotoFace& face) {
    tryOn = face;
    refreshTryOn();
}

// Fades the dots between 1 and 0.5, each fade starting the next when it ends. The loop has no stop
// call: it ends at the first step that finds the state no longer Working, and leaves the dots
// opaque for the next photo.
void makeupApp_proto::pulseTryOnWorking() {
    Element& dots = bind("tryOnMC/working");
    if (tryOn.state != PhotoState::Working) {
        dots.setAlpha(1);
        return;
    }
    // 0.75 lies midway between the two ends, so the test tells which one the last fade reached.
    tweens().tweenAlpha(dots, dots.alpha() > 0.75 ? 0.5 : 1, kPulseSeconds, 0, [this] { pulseTryOnWorking(); });
}

Makeup makeupApp_proto::tryOnMakeup() const {
    Makeup makeup{};
    for (std::size_t i = 0; i < makeup.size(); ++i) {
        // The same index serves the slots, the shown flags and the layers, so all three must keep
        // slot order. A malformed colour value becomes 0, black.
        makeup[i].rgb = parseColorValue(this->*looks::slots()[i].colorValue).value_or(0);
        makeup[i].shown = tryOnShown[i];
    }
    return makeup;
}

// Redraws the screen from tryOn, tryOnShown, tryOnDivider and lookType. Code that changes one of
// them calls this afterwards rather than touching the elements itself.
void makeupApp_proto::refreshTryOn() {
    const bool ready = tryOn.state == PhotoState::Ready;
    const std::string unavailable = platform_.photos.unavailable();
    std::string message;
    if (tryOn.state == PhotoState::Error) message = tryOn.message;
    // While working or ready the message stays empty, which clears an earlier one.
    if (tryOn.state == PhotoState::None) message = unavailable.empty() ? kChooseMessage : unavailable;
    bind("tryOnMC/message").setText(message);
    // Also takes away the "Saved in your pictures" note at the next change on the screen.
    showNote(*this, ready ? tryOn.message : std::string());
    bind("tryOnMC/working").setVisible(tryOn.state == PhotoState::Working);
    for (const char* label : {"tryOnMC/beforeLabel", "tryOnMC/afterLabel"}) bind(label).setVisible(ready);

    Element& divider = bind("tryOnMC/divider");
    divider.setVisible(ready);
    const auto [left, width] = shownSpan(tryOn, *tryOnPicture);
    // Centres the art on the split. With the picture at x 0, a span of 225 from 87.5 and the
    // divider at 0.5, that is 87.5 + 112.5 - 20 = 180.
    divider.setX(tryOnPicture->x() + left + tryOnDivider * width - kDividerHalf);
    for (std::size_t i = 0; i < kChips.size(); ++i)
        bind(std::string("tryOnMC/") + kChips[i]).setAlpha(tryOnShown[i] ? 1 : kChipOffAlpha);
    for (std::size_t i = 0; i < kLookTabs.size(); ++i) {
        const bool chosen = looks::lookTable()[i].key == lookType;
        bind(std::string("tryOnMC/") + kLookTabs[i] + "/on").setVisible(chosen);
        bind(std::string("tryOnMC/") + kLookTabs[i] + "/off").setVisible(!chosen);
    }
    enableButton(bind("tryOnMC/saveButton"), ready);
    enableButton(bind("tryOnMC/newPhotoButton"), unavailable.empty());
    // The photo is painted again at each refresh, so also at each pointer event that moves the
    // divider.
    if (ready) platform_.photos.show(*tryOnPicture, tryOnMakeup(), tryOnDivider);
}

// Works without a photo too: the choice is kept and applied when one is ready.
void makeupApp_proto::tryOnToggle(int slot) {
    if (slot < 0 || slot >= kMakeupSlots) return;
    tryOnShown[slot] = !tryOnShown[slot];
    refreshTryOn();
}

void makeupApp_proto::tryOnPointer(double sceneX) {
    if (tryOn.state != PhotoState::Ready) return;
    const auto [left, width] = shownSpan(tryOn, *tryOnPicture);
    // Inverse of the divider's placing in refreshTryOn(). With the span above, 200 gives 0.5, and
    // 50, left of the photo, is clamped to 0. At 0 the whole photo is made up, at 1 none of it.
    tryOnDivider = std::clamp((sceneX - tryOnPicture->x() - left) / width, 0.0, 1.0);
    refreshTryOn();
}

void makeupApp_proto::tryOnSave() {
    if (tryOn.state != PhotoState::Ready) return;
    const std::string file = platform_.photos.newPictureFile();
    const auto problem = tryOnSaveTo(file);
    // Written straight to the note bar, without a refresh, which would replace it with the photo's
    // own note.
    showNote(*this, problem ? *problem : "Saved in your pictures");
}

// Returns the problem, or nullopt on success. Checks the state itself, as it can be called without
// tryOnSave(). The divider plays no part: the whole photo is saved made up.
std::optional<std::string> makeupApp_proto::tryOnSaveTo(const std::string& file) {
    if (tryOn.state != PhotoState::Ready) return "There is no made-up photo to save";
    auto problem = platform_.photos.save(file, tryOnMakeup());
    // A failed save leaves the last good file name in place.
    if (!problem) tryOnSaved = file;
    return problem;
}

void makeupApp_proto::hideTryOn() {
    // showTryOnComplete() hid the chart, so it must be visible again before it slides in.
    faceChart->setVisible(true);
    // The look may have been changed with the tabs here.
    tintFaceChart();
    tweens().tweenX(*faceChart, 0, kSlideSeconds);
    tweens().tweenX(*tryOnMC, xMoveAmount, kSlideSeconds, 0, [this] { hideTryOnComplete(); });
}

void makeupApp_proto::hideTryOnComplete() {
    tryOnMC->setVisible(false);
    tryOnMC->setAlpha(0);
}

void makeupApp_proto::tryOnBack() {
    // Changed first, so a photo chosen during the slide out is turned away by tryOnPhotoChosen()
    // although the screen is still visible.
    looksMode = "Face Chart";
    navMaster("Face Chart", nullptr, false);
    photoScreensLeft();
    hideTryOn();
}

// The photo is not kept once its screen is left; the model stays a minute for a return.
void makeupApp_proto::photoScreensLeft() {
    constexpr double kModelKeptSeconds = 60;
    platform_.photos.close();
    // With the state back to None, the refresh hides the divider and disables saving, and a
    // running pulse ends.
    tryOn = {};
    refreshTryOn();
    // The clock holds one pending call, so leaving again restarts the minute.
    platform_.clock.callAfter(kModelKeptSeconds, [this] { platform_.photos.releaseModel(); });
}

// The button is armed even without the model, since the screen it opens tells the user what is
// missing.
void makeupApp_proto::refreshTryOnButton() {
    bind("faceChartMC/tryOnButton/label").setText(platform_.photos.unavailable().empty() ? kTryLabel : kModelMissingLabel);
    arm(*tryOnButton, "tryOnPressed", &P::tryOnPressed);
}

}  // namespace lumesca
