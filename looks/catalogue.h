#pragma once
// The compiled-in palette catalogue: one entry per look and profile type, and each
// look's tip texts. The tables are constant data (looks/catalogue_data.cpp, written by
// tools/make_catalogue.py), so nothing is built or allocated at start-up.
#include <array>
#include <string_view>

namespace lumesca::catalogue {

enum class LookId { Daytime = 0, Glamour = 1, ClassicBerry = 2 };

constexpr int kLooks = 3, kEntriesPerLook = 36, kSlots = 9;

// One slot of an entry. colorName is empty where the entry names no colour.
struct SlotData {
    std::string_view colorName, colorValue, product, link;
};

// Slot order: Foundation, Eye Lid, Eye Crease, Eye Liner, Mascara, Cheeks, Lip Liner,
// Lip Gloss, Lipstick.
struct Entry {
    std::array<SlotData, kSlots> slots;
};

// Entry `number` (1 to kEntriesPerLook, the profile type) of a look; the caller keeps
// the number in range.
const Entry& entry(LookId look, int number);

// The look's nine tip texts, in slot order.
const std::array<std::string_view, kSlots>& tips(LookId look);

}  // namespace lumesca::catalogue
