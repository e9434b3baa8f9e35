// Back, from the top bar's button or the device key: one step back in the family open.
#include <array>
#include <string_view>

#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

// The looks family's screens all run under the look menu's flag; looksMode tells which.
constexpr std::array<std::pair<std::string_view, void (P::*)()>, 6> kLooksBack{{
    {"Try On", &P::tryOnBack},
    {"palette", &P::paletteBack},
    {"details", &P::detailsBack},
    {"Face Chart", &P::faceChartBack},
    {"Share", &P::shareBack},
    {"tips", &P::lookTipsBack},
}};

// Any other value, "menu" included, is the look menu itself.
void (P::*looksBackFor(std::string_view looksMode))() {
    for (const auto& [mode, branch] : kLooksBack)
        if (mode == looksMode) return branch;
    return &P::lookMenuBack;
}

}  // namespace

void makeupApp_proto::backClickHandler() { backNavController(); }

void makeupApp_proto::backKeyHandler() { backNavController(); }

void makeupApp_proto::backNavController() {
    if (!isBackButtonEnabled) return;
    if (setupModeIsOn) return setupBack();
    if (isTipMenuOn) return tipsBack();
    if (isKitMenuOn) return kitBack();
    if (isLookMenuOn) return (this->*looksBackFor(looksMode))();
    showMainMenu(true);
}

}  // namespace lumesca
