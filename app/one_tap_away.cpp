// What one tap can bring in from each screen, for the renderer to ready while the app is idle
// (Scene::setOneTapAway): a tap then starts its transition at once.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "app/makeup_app_proto.h"
#include "looks/look_table.h"

namespace lumesca {

namespace {

// Paths below "app". A path ending in "/*" names each child: a carousel's pictures, which
// a swipe brings in one after another.
struct Reach {
    const char* screen;
    std::initializer_list<const char*> next;
};

const std::array<Reach, 26> kReach{{
    // The splash leaves for the wizard on a first run, else for the main menu.
    {"splash", {"setupScreens/beginSetupMC", "setupScreens/setupNav", "appMainMenuMC", "navBar"}},
    {"setupScreens/beginSetupMC", {"setupScreens/setupSkin", "setupScreens/setupNav"}},
    {"setupScreens/setupSkin", {"setupScreens/setupSkin/skinImageSlider/*", "setupScreens/setupEyes", "setupScreens/beginSetupMC"}},
    {"setupScreens/setupEyes", {"setupScreens/setupEyes/eyesImageSlider/*", "setupScreens/setupHair", "setupScreens/setupSkin"}},
    {"setupScreens/setupHair", {"setupScreens/setupHair/hairImageSlider/*", "setupScreens/profileComplete", "setupScreens/setupEyes"}},
    {"setupScreens/profileComplete", {"appMainMenuMC"}},
    // The sections open on their menus, which their containers hide while put away.
    {"appMainMenuMC", {"lookMenu", "tipsMenuMC/tipsMenu", "makeupKitMC/kitMenuMC", "setupScreens/beginSetupMC"}},
    {"lookMenu", {"makeupPalete", "appMainMenuMC"}},
    // And the tips page of the look shown (lookTipsPage).
    {"makeupPalete", {"makeupDetails", "faceChartMC", "shareMC", "lookMenu"}},
    {"makeupDetails", {"makeupPalete"}},
    {"faceChartMC", {"tryOnMC", "makeupPalete"}},
    {"tryOnMC", {"faceChartMC"}},
    {"lookTipsMC", {"makeupPalete"}},
    {"shareMC", {"makeupPalete"}},
    {"tipsMenuMC/tipsMenu", {"tipsMenuMC/tipsEyes", "tipsMenuMC/tipsFace", "tipsMenuMC/tipsLips", "appMainMenuMC"}},
    {"tipsMenuMC/tipsEyes",
     {"tipsMenuMC/tipsEyes/tipsEyeShadowMC", "tipsMenuMC/tipsEyes/tipsEyeBrowMC", "tipsMenuMC/tipsEyes/tipEyeLinerMC",
      "tipsMenuMC/tipsMenu"}},
    {"tipsMenuMC/tipsFace",
     {"tipsMenuMC/tipsFace/tipsBlushMC", "tipsMenuMC/tipsFace/tipsFoundationMC", "tipsMenuMC/tipsFace/tipsConcealerMC",
      "tipsMenuMC/tipsMenu"}},
    {"tipsMenuMC/tipsLips",
     {"tipsMenuMC/tipsLips/tipLipsLinerMC", "tipsMenuMC/tipsLips/tipsLipsLipstickMC", "tipsMenuMC/tipsMenu"}},
    {"makeupKitMC/kitMenuMC",
     {"makeupKitMC/prepNotesMC", "makeupKitMC/brushNotesMC", "makeupKitMC/spongeNotesMC", "makeupKitMC/pencilNotesMC",
      "appMainMenuMC"}},
    {"makeupKitMC/prepNotesMC", {"makeupKitMC/kitMenuMC"}},
    {"makeupKitMC/brushNotesMC", {"makeupKitMC/kitMenuMC"}},
    {"makeupKitMC/spongeNotesMC", {"makeupKitMC/kitMenuMC"}},
    {"makeupKitMC/pencilNotesMC", {"makeupKitMC/kitMenuMC"}},
    {"tipsMenuMC/tipsEyes/tipsEyeShadowMC", {"tipsMenuMC/tipsEyes"}},
    {"tipsMenuMC/tipsFace/tipsBlushMC", {"tipsMenuMC/tipsFace"}},
    {"tipsMenuMC/tipsLips/tipLipsLinerMC", {"tipsMenuMC/tipsLips"}},
}};

// Shown, and where the screen rests: on the scene, not waiting beside it.
bool shows(const Element& screen) {
    double x = 0;
    for (const Element* e = &screen; e != nullptr; e = e->parent()) {
        if (!e->visible()) return false;
        x += e->x();
    }
    return std::abs(x) < makeupApp_proto::xMoveAmount / 2;
}

}  // namespace

void makeupApp_proto::bindOneTapAway() {
    oneTapReach_.clear();
    for (const Reach& reach : kReach) {
        std::vector<const Element*> next;
        for (const std::string path : reach.next) {
            if (!path.ends_with("/*")) {
                next.push_back(&bind(path));
                continue;
            }
            for (const auto& child : bind(path.substr(0, path.size() - 2)).children()) next.push_back(child.get());
        }
        oneTapReach_.emplace_back(&bind(reach.screen), std::move(next));
    }
    platform_.scene.setOneTapAway([this] { return screensOneTapAway(); });
}

std::vector<const Element*> makeupApp_proto::screensOneTapAway() const {
    std::vector<const Element*> next;
    auto add = [&](const Element* e) {
        if (!shows(*e) && std::find(next.begin(), next.end(), e) == next.end()) next.push_back(e);
    };
    for (const auto& [screen, reach] : oneTapReach_) {
        if (!shows(*screen)) continue;
        for (const Element* e : reach) add(e);
    }
    if (shows(*makeupColors)) {
        if (const looks::Look* look = looks::lookByTitle(makeupLookTitle)) add(this->*look->tipPage);
    }
    return next;
}

}  // namespace lumesca
