#pragma once
#include <array>
#include <string>
#include <string_view>

#include "app/makeup_app_proto.h"

namespace lumesca::looks {

using TextField = std::string makeupApp_proto::*;
using Handler = void (makeupApp_proto::*)();

// The nine slots of every palette, always handled in this order.
enum SlotIndex : int {
    FoundationSlot,
    EyeBaseSlot,
    EyeCreaseSlot,
    EyeLinerSlot,
    MascaraSlot,
    CheeksSlot,
    LipLinerSlot,
    LipGlossSlot,
    LipstickSlot,
};

// Everything that tells one slot from another; the code around it is shared.
struct Slot {
    std::string_view displayName;  // shown in the details panel and the title bar
    std::string_view fieldStem;    // the p-fields are named after it
    TextField colorName, colorValue, product, link, description;
    TextField tip;
    TextField swatch;
    const char* swatchElement;  // child of the palette screen
    const char* buttonElement;  // child of the palette screen
    const char* handlerName;    // tap key of the button
    Handler handler;
    // Details panel: library artwork and the names the pictures take.
    const char* basePicture;
    const char* overlayPicture;
    const char* copyName;        // empty: keep the artwork's own name
    const char* overlayName;     // empty: keep the artwork's own name
    bool cachesOverlayHolder;    // turns cached rendering on the overlay holder for good
};

const std::array<Slot, 9>& slots();
// The slot as a screen reader says it: "Lipstick: Berry Crush, a deep berry red".
std::string spokenSlot(const makeupApp_proto& app, const Slot& slot);
// nullptr when the name is none of the nine display names.
const Slot* slotNamed(std::string_view displayName);

}  // namespace lumesca::looks
