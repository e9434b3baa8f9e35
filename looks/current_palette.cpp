// The current palette: the looks' tip texts and the load of one catalogue entry.
#include "looks/look_table.h"
#include "looks/slots.h"

namespace lumesca {

namespace {

// Text i of the catalogue and row i of the slot table must mean the same slot; the index is all
// that pairs them.
void writeTips(makeupApp_proto& app, catalogue::LookId look) {
    const auto& texts = catalogue::tips(look);
    for (std::size_t i = 0; i < looks::slots().size(); ++i) app.*looks::slots()[i].tip = std::string(texts[i]);
}

}  // namespace

void makeupApp_proto::setDaytimePaletteText() { writeTips(*this, catalogue::LookId::Daytime); }
void makeupApp_proto::setGlamourPaletteText() { writeTips(*this, catalogue::LookId::Glamour); }
void makeupApp_proto::setClassicBerryPaletteText() { writeTips(*this, catalogue::LookId::ClassicBerry); }

// An unknown look key or a number outside 1 to 36 leaves the current palette and screen as they
// are.
void makeupApp_proto::loadPaletteEntry(const std::string& look, int number) {
    if (fillPaletteEntry(look, number)) assignPalette();
}

bool makeupApp_proto::fillPaletteEntry(const std::string& look, int number) {
    const looks::Look* chosen = looks::lookByKey(look);
    // catalogue::entry leaves the range to its caller, so 0 and 37 are turned away here, before
    // the first field is written.
    if (!chosen || number < 1 || number > 36) return false;
    const catalogue::Entry& entry = catalogue::entry(chosen->id, number);
    // Every field is written, empty data included, so nothing of the previous entry survives.
    for (std::size_t i = 0; i < looks::slots().size(); ++i) {
        const looks::Slot& slot = looks::slots()[i];
        const catalogue::SlotData& data = entry.slots[i];
        this->*slot.colorName = std::string(data.colorName);
        this->*slot.colorValue = std::string(data.colorValue);
        this->*slot.product = std::string(data.product);
        this->*slot.link = std::string(data.link);
        // Copied from the tip field, not from the entry, so the look's setTips has to run
        // beforehand; otherwise an earlier look's tip would be shown.
        this->*slot.description = this->*slot.tip;
    }
    return true;
}

// The swatch fields are a second copy of the colour values: tintPaletteSwatches tints from these,
// while spokenSlot reads the originals.
void makeupApp_proto::assignSwatches() {
    for (const looks::Slot& slot : looks::slots()) this->*slot.swatch = this->*slot.colorValue;
}

void makeupApp_proto::assignPalette() {
    assignSwatches();
    navMaster("colorMenu", nullptr, false);
}

}  // namespace lumesca
