/*
 * Checks which palettes admitPalette lets through, calling it directly without a server. Forms are
 * built from catalogue entries or by hand, and statusOf turns each result into a number the tables
 * can compare. Under the default policy one whole catalogue entry passes and altered or mixed ones
 * are refused with 422. Under the looser policy other palettes pass as long as their links and
 * texts meet its rules.
 */
#include "server/palette_policy.h"

#include <gtest/gtest.h>

#include <functional>

#include "looks/catalogue.h"

namespace lumesca::share_server {
namespace {

namespace cat = lumesca::catalogue;

// Listed by hand, so a look added to the catalogue is tested only once it is added here as well.
constexpr cat::LookId kLooks[] = {cat::LookId::Daytime, cat::LookId::Glamour, cat::LookId::ClassicBerry};

// What the app posts for an entry: colour name, product and link, and the look's tip.
ShareForm appForm(cat::LookId look, int number) {
    ShareForm form{"someone@example.com", {}};
    const cat::Entry& entry = cat::entry(look, number);
    for (std::size_t s = 0; s < kSlotCount; ++s) {
        // The order is colour, product, description, link. The tip comes from the look and not
        // from the entry, so all entries of a look share the same descriptions.
        form.slots[s] = {std::string(entry.slots[s].colorName), std::string(entry.slots[s].product),
                         std::string(cat::tips(look)[s]), std::string(entry.slots[s].link)};
    }
    return form;
}

// Compares the recipient and all four fields of every slot, so an admitted form that was trimmed
// or rewritten on the way counts as different.
bool sameForm(const ShareForm& a, const ShareForm& b) {
    if (a.recipient != b.recipient) return false;
    for (std::size_t s = 0; s < kSlotCount; ++s) {
        const SlotValues &x = a.slots[s], &y = b.slots[s];
        if (x.color != y.color || x.product != y.product || x.description != y.description || x.link != y.link) {
            return false;
        }
    }
    return true;
}

// An admitted form carries no status of its own; 200 stands for it here so that one column can
// hold both outcomes.
int statusOf(const PaletteResult& result) {
    return std::holds_alternative<ShareForm>(result) ? 200 : std::get<Rejection>(result).status;
}

TEST(PalettePolicy, EveryCatalogueEntryPassesAsTheAppPostsIt) {
    for (const cat::LookId look : kLooks) {
        for (int number = 1; number <= cat::kEntriesPerLook; ++number) {
            const ShareForm posted = appForm(look, number);
            const auto result = admitPalette(posted, PalettePolicy{});
            // Must stop the test on a refusal, because std::get on the next line throws when the
            // result holds no form.
            ASSERT_TRUE(std::holds_alternative<ShareForm>(result)) << int(look) << " " << number;
            EXPECT_TRUE(sameForm(std::get<ShareForm>(result), posted)) << int(look) << " " << number;
        }
    }
}

// Only a whole entry passes by default: one field changed, slots taken from two entries, or a
// tip of another look is refused, so the operator's mail carries no text a stranger wrote.
TEST(PalettePolicy, AnythingButOneWholeEntryIsRefusedByDefault) {
    using Change = std::function<void(ShareForm&)>;
    const ShareForm glamour = appForm(cat::LookId::Glamour, 12);
    const ShareForm other = appForm(cat::LookId::Daytime, 1);
    // Each change is small, to show that the match is exact: even a trailing space is not trimmed
    // away.
    const std::vector<std::pair<const char*, Change>> cases{
        {"colour name", [](ShareForm& f) { f.slots[0].color += "!"; }},
        {"product", [](ShareForm& f) { f.slots[4].product = "Buy cheap watches"; }},
        {"description", [](ShareForm& f) { f.slots[8].description = "Call us now"; }},
        {"link", [](ShareForm& f) { f.slots[5].link = "evil.example/login"; }},
        {"trailing space", [](ShareForm& f) { f.slots[2].color += " "; }},
        {"a slot of another entry", [&](ShareForm& f) { f.slots[3] = other.slots[3]; }},
        {"another look's tips", [&](ShareForm& f) {
             // Every text still comes from the catalogue, but Daytime tips now stand beside
             // Glamour products, so checking each field by itself would not be enough.
             for (std::size_t s = 0; s < kSlotCount; ++s) f.slots[s].description = other.slots[s].description;
         }},
        {"empty palette", [](ShareForm& f) { f.slots = {}; }},
    };
    for (const auto& [name, change] : cases) {
        // Starts from a fresh copy each time, so changes do not add up from case to case.
        ShareForm form = glamour;
        change(form);
        EXPECT_EQ(statusOf(admitPalette(form, PalettePolicy{})), 422) << name;
    }
}

// When the operator allows other palettes, links stay on the shop hosts and no text may hide
// or reorder what it says.
TEST(PalettePolicy, OtherPalettesNeedShopLinksAndPlainTexts) {
    const PalettePolicy policy{true, {"shop.example.com", "corallo-beauty.example"}};
    struct Case {
        const char* name;
        std::string link;
        std::string product;
        int status;
    };
    const std::vector<Case> cases{
        {"shop link", "shop.example.com/p/1?src=app", "Lip Gloss", 200},
        {"no link", "", "Lip Gloss", 200},
        {"host in capitals with a port", "SHOP.example.com:8443/p", "Lip Gloss", 200},
        {"accents and emoji", "shop.example.com/p", "Crème brûlée \xF0\x9F\x92\x84", 200},
        {"another host", "evil.example/p", "Lip Gloss", 422},
        {"a sub-domain of a shop host", "login.shop.example.com/p", "Lip Gloss", 422},
        {"a shop host as a prefix", "shop.example.com.evil.example/p", "Lip Gloss", 422},
        {"user info", "shop.example.com@evil.example/p", "Lip Gloss", 422},
        {"a script", "javascript:alert(1)", "Lip Gloss", 422},
        {"right-to-left override", "shop.example.com/p", "Gloss \xE2\x80\xAEtxt.exe", 422},
        {"isolate", "shop.example.com/p", "Gloss \xE2\x81\xA6x", 422},
        {"zero-width space", "shop.example.com/p", "Lip\xE2\x80\x8BGloss", 422},
        {"soft hyphen", "shop.example.com/p", "Lip\xC2\xADGloss", 422},
        {"byte order mark", "shop.example.com/p", "\xEF\xBB\xBFLip Gloss", 422},
        {"tag character", "shop.example.com/p", "Lip \xF3\xA0\x80\x81", 422},
    };
    for (const Case& c : cases) {
        ShareForm form{"someone@example.com", {}};
        // Only this slot is filled; the others stay empty and must not cause a refusal.
        form.slots[7] = {"Pink", c.product, "A tip.", c.link};
        EXPECT_EQ(statusOf(admitPalette(form, policy)), c.status) << c.name;
    }
    // This form has no recipient either, so the palette check does not judge the address.
    EXPECT_EQ(statusOf(admitPalette(ShareForm{}, policy)), 200) << "an empty palette";
    ShareForm linked{"someone@example.com", {}};
    linked.slots[0].link = "shop.example.com/p";
    EXPECT_EQ(statusOf(admitPalette(linked, PalettePolicy{true, {}})), 422) << "no shop hosts: no links";
}

}  // namespace
}  // namespace lumesca::share_server
