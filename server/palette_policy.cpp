/*
 * Decides whether a posted palette may be mailed and returns the form to build the mail from. The
 * post is first compared with every catalogue entry, and a match is rebuilt from the catalogue's
 * text with only the recipient kept. Anything else is refused unless the policy allows it, and
 * then passes the link checks before the text checks; the first problem found becomes a 422 naming
 * the variable.
 */
#include "server/palette_policy.h"

#include <algorithm>

#include "looks/catalogue.h"
#include "server/validate.h"

namespace lumesca::share_server {

namespace {

namespace cat = lumesca::catalogue;

// The loops below index the form's slots and an entry's slots with the same number, so the two
// counts have to agree.
static_assert(cat::kSlots == static_cast<int>(kSlotCount), "the mail lists the catalogue's slots");

// catalogueForm searches only the looks listed here.
constexpr std::array<cat::LookId, cat::kLooks> kLookIds{cat::LookId::Daytime, cat::LookId::Glamour,
                                                        cat::LookId::ClassicBerry};

// The app posts an entry's colour name, product and link, and its look's tip as the description.
SlotValues catalogueSlot(const cat::Entry& entry, cat::LookId look, std::size_t slot) {
    const cat::SlotData& data = entry.slots[slot];
    return {std::string(data.colorName), std::string(data.product), std::string(cat::tips(look)[slot]),
            std::string(data.link)};
}

// Compares exactly, so a different letter case or an extra space makes the palette a foreign one.
// The fields have to pair up as in catalogueSlot.
bool sameSlot(const SlotValues& posted, const cat::Entry& entry, cat::LookId look, std::size_t slot) {
    const cat::SlotData& data = entry.slots[slot];
    return posted.color == data.colorName && posted.product == data.product &&
           posted.description == cat::tips(look)[slot] && posted.link == data.link;
}

// The catalogue entry every slot of the form equals, rebuilt from the catalogue's own text.
std::optional<ShareForm> catalogueForm(const ShareForm& form) {
    for (const cat::LookId look : kLookIds) {
        // Entries are numbered from 1 within each look.
        for (int number = 1; number <= cat::kEntriesPerLook; ++number) {
            const cat::Entry& entry = cat::entry(look, number);
            bool matches = true;
            for (std::size_t s = 0; s < kSlotCount && matches; ++s) matches = sameSlot(form.slots[s], entry, look, s);
            if (!matches) continue;
            ShareForm own{form.recipient, {}};
            for (std::size_t s = 0; s < kSlotCount; ++s) own.slots[s] = catalogueSlot(entry, look, s);
            return own;
        }
    }
    return std::nullopt;
}

// Changes A to Z only, whatever the locale; bytes of multi-byte characters pass through as they
// are.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return lower;
}

// Expects a link without a scheme: "shop:80/a?b" is cut to "shop:80" and then to "shop". Without
// any delimiter, find returns npos and the whole text is kept.
std::string_view linkHost(std::string_view link) {
    const std::string_view authority = link.substr(0, link.find_first_of("/?#;"));
    return authority.substr(0, authority.find(':'));
}

std::optional<std::string> linkProblem(std::string_view link, const PalettePolicy& policy) {
    if (link.empty()) return std::nullopt;
    if (!isPlainLink(link)) return "not a plain web address";
    const std::string host = lowerAscii(linkHost(link));
    if (std::find(policy.shopHosts.begin(), policy.shopHosts.end(), host) == policy.shopHosts.end()) {
        return "links may only go to the configured shop hosts";
    }
    return std::nullopt;
}

}  // namespace

PaletteResult admitPalette(const ShareForm& form, const PalettePolicy& policy) {
    // Comes before the policy is consulted, so catalogue palettes need neither allowOther nor
    // their hosts in shopHosts.
    if (auto own = catalogueForm(form)) return *own;
    if (!policy.allowOther) return Rejection{422, "only the catalogue's palettes are mailed"};
    for (std::size_t s = 0; s < kSlotCount; ++s) {
        if (auto problem = linkProblem(form.slots[s].link, policy)) {
            return Rejection{422, std::string(kSlots[s].link) + ": " + *problem};
        }
    }
    for (const auto& [name, value] : paletteValues(form)) {
        if (auto problem = deceptiveTextProblem(*value)) return Rejection{422, std::string(name) + ": " + *problem};
    }
    return form;
}

}  // namespace lumesca::share_server
