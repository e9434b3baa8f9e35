// Mode-level navigation: the one active mode flag, the top bar's state, the screen change.
#include <algorithm>
#include <array>
#include <string_view>

#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

// In modeArray order.
constexpr std::array<bool P::*, 10> kModeFlags{
    &P::setupModeIsOn,   &P::internetMode,  &P::isMainMenuOn,   &P::isColorMenuOn, &P::isColorDetailsOn,
    &P::isFaceChartOn,   &P::isShareMenuOn, &P::isLookMenuOn,   &P::isTipMenuOn,   &P::isKitMenuOn,
};

enum class Switch { Keep, Enable, Disable };
enum class Extra {
    None,
    HideKitContainer,  // first, before anything else
    RememberElement,   // with the flag true, just before the command
};
constexpr int kKeepFlags = -1;

struct NavMode {
    std::string_view name;
    Extra extra;
    int flag;  // modeArray index, or kKeepFlags
    Switch setupButton;
    Switch backButton;
    const char* backLabel;  // nullptr: unchanged
    const char* title;      // nullptr: unchanged
    bool titleFromSlot;     // the slot display name in makeupCategory instead
    const char* command;    // nullptr: none
    bool commandBeforeTitle;
};

// The palette's screens leave the flags alone, so the look menu's flag stays on across
// the whole looks family and back tells them apart by looksMode.
constexpr std::array<NavMode, 10> kModes{{
    {"setup", Extra::None, 0, Switch::Disable, Switch::Disable, "BACK", P::setupMenuTitle, false, "launch setup",
     true},
    {"Main Menu", Extra::RememberElement, 2, Switch::Enable, Switch::Disable, "BACK", P::mainMenuTitle, false,
     "main menu", false},
    {"Look Menu", Extra::None, 7, Switch::Enable, Switch::Enable, "MENU", "Look Menu", false, nullptr, false},
    {"tips Menu", Extra::HideKitContainer, 8, Switch::Enable, Switch::Enable, "MENU", P::tipsMenuTitle, false,
     "tips menu", false},
    {"kit menu", Extra::None, 9, Switch::Enable, Switch::Enable, "MENU", P::kitMenuTitle, false, "kit menu", false},
    {"Face Chart", Extra::None, kKeepFlags, Switch::Enable, Switch::Enable, "BACK", "Face Chart", false, nullptr,
     false},
    {"Try On", Extra::None, kKeepFlags, Switch::Enable, Switch::Enable, "BACK", "Try It On", false, nullptr, false},
    {"Share Menu", Extra::None, kKeepFlags, Switch::Enable, Switch::Enable, "BACK", "Share", false, nullptr, false},
    {"colorMenu", Extra::None, kKeepFlags, Switch::Keep, Switch::Keep, nullptr, nullptr, false, "color menu", false},
    {"Color Details", Extra::None, kKeepFlags, Switch::Enable, Switch::Enable, "BACK", "Color Details", true, nullptr,
     false},
}};

const NavMode* modeNamed(std::string_view name) {
    auto it = std::find_if(kModes.begin(), kModes.end(), [&](const NavMode& m) { return m.name == name; });
    return it == kModes.end() ? nullptr : &*it;
}

void applySwitch(P& app, Switch s, void (P::*enable)(), void (P::*disable)()) {
    if (s == Switch::Enable) (app.*enable)();
    if (s == Switch::Disable) (app.*disable)();
}

}  // namespace

void makeupApp_proto::navMaster(const std::string& mode, Element* element, bool flag) {
    const NavMode* m = modeNamed(mode);
    if (m == nullptr) return;
    if (m->extra == Extra::HideKitContainer) makeupKitMC->setVisible(false);
    if (m->flag != kKeepFlags) modeSwitcher(m->flag);
    applySwitch(*this, m->setupButton, &P::enableSetupButton, &P::disableSetupButton);
    applySwitch(*this, m->backButton, &P::enableBackButton, &P::disableBackButton);
    if (m->backLabel) updateBackButtonText(m->backLabel);
    auto setTitle = [&] {
        if (m->title) titleMaster(m->title, m->titleFromSlot);
    };
    if (!m->commandBeforeTitle) setTitle();
    if (m->extra == Extra::RememberElement && flag) currentMC = element;
    if (m->command) navCommander(m->command, element);
    if (m->commandBeforeTitle) setTitle();
}

// No command uses the element; the callers hand it over all the same.
void makeupApp_proto::navCommander(const std::string& command, Element* /*element*/) {
    static constexpr std::array<std::pair<std::string_view, void (P::*)()>, 5> commands{{
        {"main menu", &P::mainMenuSlide},
        {"tips menu", &P::tipsMenuCommand},
        {"kit menu", &P::kitMenuCommand},
        {"launch setup", &P::launchSetup},
        {"color menu", &P::showMakeupColors},
    }};
    for (const auto& [name, handler] : commands) {
        if (name == command) return (this->*handler)();
    }
}

void makeupApp_proto::modeSwitcher(int index) {
    for (int i = 0; i < static_cast<int>(modeArray.size()); ++i) modeArray[i] = i == index;
    for (std::size_t i = 0; i < kModeFlags.size(); ++i) this->*kModeFlags[i] = modeArray[i];
}

}  // namespace lumesca
