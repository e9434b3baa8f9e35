/*
 * Holds the rows from which the look menu, palette loading and tips take whatever depends on the
 * look. A button press picks its row by position and hands over the menu key; launchMakeupColors
 * then stores the row's key and title, and later steps find the row again by those strings.
 */
#include "looks/look_table.h"

#include <algorithm>

namespace lumesca::looks {

using P = makeupApp_proto;
using catalogue::LookId;

// Row order matters: lookButton1Pressed to lookButton3Pressed take rows 0 to 2.
const std::array<Look, 3>& lookTable() {
    static const std::array<Look, 3> table{{
        {"lookButton1", "lookButton1Pressed", &P::lookButton1Pressed, "makeup1", "daytime", "Daytime",
         "ACTION - DAYTIME PALETTE - Pressed", &P::setDaytimePaletteText, LookId::Daytime, &P::lookTip1},
        {"lookButton2", "lookButton2Pressed", &P::lookButton2Pressed, "makeup2", "glamour", "Glamour",
         "ACTION - GLAMOUR PALETTE - Pressed", &P::setGlamourPaletteText, LookId::Glamour, &P::lookTip2},
        {"lookButton3", "lookButton3Pressed", &P::lookButton3Pressed, "makeup3", "wine", "Classic Berry",
         "ACTION - CLASSIC BERRY PALETTE - Pressed", &P::setClassicBerryPaletteText, LookId::ClassicBerry,
         &P::lookTip3},
    }};
    return table;
}

namespace {
// Matching is exact, case included: key "wine" finds Classic Berry, "Wine" gives nullptr. Results
// point into the static table and stay valid.
template <typename Field>
const Look* lookWhere(Field field, std::string_view value) {
    const auto& table = lookTable();
    auto it = std::find_if(table.begin(), table.end(), [&](const Look& look) { return look.*field == value; });
    return it == table.end() ? nullptr : &*it;
}
}  // namespace

const Look* lookByMenuKey(std::string_view menuKey) { return lookWhere(&Look::menuKey, menuKey); }
const Look* lookByKey(std::string_view key) { return lookWhere(&Look::key, key); }
const Look* lookByTitle(std::string_view title) { return lookWhere(&Look::title, title); }

}  // namespace lumesca::looks
