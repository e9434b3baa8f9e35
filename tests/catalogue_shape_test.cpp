// The shape of the compiled-in catalogue: every count and rule its content keeps, so
// that an edit of the table that breaks one of them fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "looks/catalogue.h"

namespace lumesca::catalogue {
namespace {

// The order is load-bearing: a Slot value indexes an entry's slots, the tips, kSlotNames and the
// rows of the expected tables below. The enum is unscoped so that it converts to those indexes
// without a cast.
enum Slot { Foundation, EyeLid, EyeCrease, EyeLiner, Mascara, Cheeks, LipLiner, LipGloss, Lipstick };
// Used in failure messages only, in the order of Slot.
constexpr std::array<const char*, kSlots> kSlotNames{"Foundation", "Eye Lid", "Eye Crease", "Eye Liner",
                                                     "Mascara",    "Cheeks",  "Lip Liner",  "Lip Gloss",
                                                     "Lipstick"};
// The order matches the numeric values of LookId, which nameOf and the per-look table of colour
// counts use as an index.
constexpr std::array<LookId, kLooks> kAllLooks{LookId::Daytime, LookId::Glamour, LookId::ClassicBerry};
constexpr std::array<const char*, kLooks> kLookNames{"Daytime", "Glamour", "Classic Berry"};

using Field = std::string_view SlotData::*;
// The fields tested for how they are chosen. The link is left out, and kChosenFieldNames runs
// parallel to this array.
constexpr std::array<Field, 3> kChosenFields{&SlotData::colorName, &SlotData::colorValue, &SlotData::product};
constexpr std::array<const char*, 3> kChosenFieldNames{"colour name", "colour value", "product"};

// Relies on the LookId values running from 0 without gaps, so that the cast lands inside
// kLookNames.
const char* nameOf(LookId look) { return kLookNames[static_cast<int>(look)]; }

// Type numbers start at 1 and slots at 0.
const SlotData& at(LookId look, int number, int slot) { return entry(look, number).slots[slot]; }

// The profile attributes of a type, in the fold of the profile: skin slowest, eyes fastest.
enum Attribute { Skin, Hair, Eyes };
// Undoes the fold of 3 skins, 4 hairs and 3 eyes into the numbers 1 to 36. For type 33 the index
// is 32: skin 32 / 12 = 2, hair 32 / 3 % 4 = 2, eyes 32 % 3 = 2.
int attribute(int number, int which) {
    const int index = number - 1;
    switch (which) {
        case Skin: return index / 12;
        case Hair: return index / 3 % 4;
        default: return index % 3;
    }
}

// Calls visit for 3 looks x 36 types x 9 slots = 972 data, with the coordinates alongside so that
// a failure can name its place.
template <typename Visit>
void forEachDatum(Visit visit) {
    for (LookId look : kAllLooks)
        for (int number = 1; number <= kEntriesPerLook; ++number)
            for (int slot = 0; slot < kSlots; ++slot) visit(look, number, slot, at(look, number, slot));
}

// Counts the different texts of one field over all looks, types and slots. The set compares
// characters, so equal texts stored in different places count once.
template <typename Key>
std::size_t distinct(Key key) {
    std::set<std::string_view> seen;
    forEachDatum([&](LookId, int, int, const SlotData& data) { seen.insert(data.*key); });
    return seen.size();
}

// The same count narrowed to one slot of one look, thus over 36 data.
std::size_t distinctIn(LookId look, int slot, Field field) {
    std::set<std::string_view> seen;
    for (int number = 1; number <= kEntriesPerLook; ++number) seen.insert(at(look, number, slot).*field);
    return seen.size();
}

// Compares name and value but not the product; ASharedSlotSharesNameValueAndProductTogether ties
// the product to them.
bool sameColour(const SlotData& a, const SlotData& b) {
    return a.colorName == b.colorName && a.colorValue == b.colorValue;
}

// Compares the slot type by type, a against b at the same number. A colour that both looks use for
// different types does not count. Each match adds 1, so the result lies between 0 and 36.
int sharedTypes(LookId a, LookId b, int slot) {
    int count = 0;
    for (int number = 1; number <= kEntriesPerLook; ++number)
        count += sameColour(at(a, number, slot), at(b, number, slot));
    return count;
}

// True when the field of a slot is one function of the chosen attributes within a look.
bool determinedBy(LookId look, int slot, Field field, const std::vector<int>& attributes) {
    // Maps each combination of attribute values to the text first seen with it; a later type with
    // the same combination must repeat that text. With {Skin, Eyes}, types 1 and 4 both give the
    // key {0, 0}, so a difference between them makes the answer false.
    std::map<std::vector<int>, std::string_view> seen;
    for (int number = 1; number <= kEntriesPerLook; ++number) {
        std::vector<int> key;
        for (int which : attributes) key.push_back(attribute(number, which));
        // emplace leaves an existing element alone, so it->second stays the first type's text and
        // fresh tells whether there is anything to compare.
        auto [it, fresh] = seen.emplace(key, at(look, number, slot).*field);
        if (!fresh && it->second != at(look, number, slot).*field) return false;
    }
    return true;
}

TEST(CatalogueShape, EveryDatumHasItsForm) {
    // Lower-case digits only, and exactly six: regex_match must consume the whole text, so
    // "0xFFAA00" and "0xffaa0" both fail.
    const std::regex colourValue("0x[0-9a-f]{6}");
    forEachDatum([&](LookId look, int number, int slot, const SlotData& data) {
        SCOPED_TRACE(std::string(nameOf(look)) + " " + std::to_string(number) + " " + kSlotNames[slot]);
        // Empty names are let through here; OnlyFourEyeLidNamesAreEmpty pins down where they may
        // occur.
        if (!data.colorName.empty()) {
            EXPECT_GE(data.colorName.size(), 3u);
            EXPECT_LE(data.colorName.size(), 20u);
        }
        EXPECT_TRUE(std::regex_match(std::string(data.colorValue), colourValue)) << data.colorValue;
        EXPECT_GE(data.product.size(), 15u) << data.product;
        EXPECT_LE(data.product.size(), 46u) << data.product;
        EXPECT_GE(data.link.size(), 60u) << data.link;
        EXPECT_LE(data.link.size(), 103u) << data.link;
    });
}

TEST(CatalogueShape, OnlyFourEyeLidNamesAreEmpty) {
    // Pairs of look and type number. All of these types have the deepest skin tone: number 25
    // gives 24 / 12 = 2.
    const std::set<std::pair<LookId, int>> empty{
        {LookId::Daytime, 25}, {LookId::Daytime, 33}, {LookId::Glamour, 31}, {LookId::ClassicBerry, 31}};
    forEachDatum([&](LookId look, int number, int slot, const SlotData& data) {
        const bool listed = slot == EyeLid && empty.count({look, number}) == 1;
        // Comparing the two booleans checks both directions: an unlisted empty name fails, and so
        // does a listed one that has been filled in.
        EXPECT_EQ(data.colorName.empty(), listed) << nameOf(look) << " " << number << " " << kSlotNames[slot];
    });
}

TEST(CatalogueShape, AllEntriesDiffer) {
    // An entry becomes one row of 9 x 4 = 36 texts in slot order. Equal rows collapse in the set,
    // so a single differing text is enough to keep two entries apart.
    std::set<std::vector<std::string_view>> entries;
    for (LookId look : kAllLooks)
        for (int number = 1; number <= kEntriesPerLook; ++number) {
            std::vector<std::string_view> texts;
            for (const SlotData& data : entry(look, number).slots)
                texts.insert(texts.end(), {data.colorName, data.colorValue, data.product, data.link});
            entries.insert(texts);
        }
    // 3 looks x 36 types: a lower count means that at least two entries are identical throughout.
    EXPECT_EQ(entries.size(), 108u);
}

TEST(CatalogueShape, DistinctColourValuesPerSlotAndLook) {
    // Daytime, Glamour, Classic Berry.
    constexpr std::array<std::array<std::size_t, kLooks>, kSlots> expected{{
        {3, 3, 3},
        {19, 13, 14},
        {22, 29, 14},
        {6, 2, 2},
        {2, 1, 1},
        {12, 10, 9},
        {15, 17, 17},
        {14, 14, 6},
        {10, 13, 30},
    }};
    // Rows follow Slot and columns follow LookId. The second row, for instance, is Eye Lid: 19
    // values in Daytime, 13 in Glamour, 14 in Classic Berry.
    for (int slot = 0; slot < kSlots; ++slot)
        for (LookId look : kAllLooks)
            EXPECT_EQ(distinctIn(look, slot, &SlotData::colorValue), expected[slot][static_cast<int>(look)])
                << kSlotNames[slot] << " in " << nameOf(look);
}

TEST(CatalogueShape, DistinctFiguresOverTheWholeCatalogue) {
    // Well below the 301 that the per-slot table adds up to, because looks and slots reuse values.
    // An edit can therefore change that table and leave this total alone, or the other way round.
    EXPECT_EQ(distinct(&SlotData::colorValue), 175u);
    EXPECT_EQ(distinct(&SlotData::product), 179u);
    EXPECT_EQ(distinct(&SlotData::link), 68u);
}

TEST(CatalogueShape, FoundationFollowsTheSkinToneAlone) {
    const std::array<std::string_view, 3> skinWords{"Fair", "Medium", "Deep"};
    std::set<std::string_view> links, values;
    for (int number = 1; number <= kEntriesPerLook; ++number) {
        // The first type with the same skin tone, taken from Daytime, is the reference for all
        // three looks. Type 17 has skin 16 / 12 = 1 and is compared with type 1 + 12 = 13.
        const SlotData& first = at(LookId::Daytime, 1 + 12 * attribute(number, Skin), Foundation);
        for (LookId look : kAllLooks) {
            const SlotData& data = at(look, number, Foundation);
            EXPECT_EQ(data.colorName, first.colorName) << nameOf(look) << " " << number;
            EXPECT_EQ(data.colorValue, first.colorValue) << nameOf(look) << " " << number;
            EXPECT_EQ(data.product, first.product) << nameOf(look) << " " << number;
            links.insert(data.link);
        }
        // The colour name has to open with the word for its skin tone. A name without a space is
        // compared whole, since substr then runs to the end.
        EXPECT_EQ(first.colorName.substr(0, first.colorName.find(' ')), skinWords[attribute(number, Skin)]);
        values.insert(first.colorValue);
    }
    // The comparisons above would also pass if all tones had one colour; three values show that
    // the tones really differ.
    EXPECT_EQ(values.size(), 3u);
    // Unlike the colour, the link does not vary with the skin tone: all Foundation data carry the
    // same one.
    EXPECT_EQ(links.size(), 1u);
}

TEST(CatalogueShape, LooksShareSlotsForTheStatedNumberOfTypes) {
    // Types whose slot has the same colour name and value: Daytime-Glamour,
    // Daytime-Classic Berry, Glamour-Classic Berry.
    constexpr std::array<std::array<int, 3>, kSlots> expected{{
        {36, 36, 36},
        {0, 0, 33},
        {0, 0, 5},
        {0, 0, 36},
        {32, 32, 36},
        {0, 0, 35},
        {0, 0, 36},
        {0, 0, 9},
        {0, 0, 0},
    }};
    constexpr std::array<std::pair<LookId, LookId>, 3> pairs{{{LookId::Daytime, LookId::Glamour},
                                                              {LookId::Daytime, LookId::ClassicBerry},
                                                              {LookId::Glamour, LookId::ClassicBerry}}};
    // Each row follows Slot and each column a pair in pairs. The third row reads: in Eye Crease,
    // Glamour and Classic Berry agree for 5 of the 36 types, while Daytime agrees with neither.
    for (int slot = 0; slot < kSlots; ++slot)
        for (std::size_t p = 0; p < pairs.size(); ++p)
            EXPECT_EQ(sharedTypes(pairs[p].first, pairs[p].second, slot), expected[slot][p])
                << kSlotNames[slot] << ": " << nameOf(pairs[p].first) << " and " << nameOf(pairs[p].second);
}

TEST(CatalogueShape, ASharedSlotSharesNameValueAndProductTogether) {
    // Sharing is never partial, so the counts above mean the same by name, by colour or by product.
    for (int number = 1; number <= kEntriesPerLook; ++number)
        for (int slot = 0; slot < kSlots; ++slot)
            for (LookId a : kAllLooks)
                for (LookId b : kAllLooks) {
                    // Leaves each pair of looks once, 3 of the 9 combinations, and drops a look
                    // compared with itself.
                    if (a >= b) continue;
                    const SlotData& x = at(a, number, slot);
                    const SlotData& y = at(b, number, slot);
                    SCOPED_TRACE(std::string(nameOf(a)) + "/" + nameOf(b) + " " + std::to_string(number) + " " +
                                 kSlotNames[slot]);
                    // Name and value must agree or differ together, and the next check chains the
                    // product to the value. Links take no part in this.
                    EXPECT_EQ(x.colorName == y.colorName, x.colorValue == y.colorValue);
                    EXPECT_EQ(x.colorValue == y.colorValue, x.product == y.product);
                }
}

TEST(CatalogueShape, NoAttributeOrPairOfThemChoosesASlot) {
    // The set of all three attributes is absent on purpose: it identifies a type uniquely, so
    // determinedBy would be true for it whatever the content. A failure message gives the index in
    // this list, where 3 means {Skin, Hair}.
    const std::vector<std::vector<int>> attributeSets{{Skin}, {Hair}, {Eyes}, {Skin, Hair}, {Skin, Eyes}, {Hair, Eyes}};
    // Slots start at Eye Lid because Foundation does follow one attribute, the skin tone.
    for (LookId look : kAllLooks)
        for (int slot = EyeLid; slot < kSlots; ++slot) {
            // Outside Daytime the mascara has a single colour, and a constant counts as determined
            // by whatever set is asked about.
            if (slot == Mascara && look != LookId::Daytime) continue;
            for (std::size_t f = 0; f < kChosenFields.size(); ++f)
                for (std::size_t s = 0; s < attributeSets.size(); ++s)
                    EXPECT_FALSE(determinedBy(look, slot, kChosenFields[f], attributeSets[s]))
                        << nameOf(look) << " " << kSlotNames[slot] << " " << kChosenFieldNames[f]
                        << " follows attribute set " << s;
        }
}

// This is what lets the previous test skip these two looks. Daytime is left out because its
// mascara has two colour values.
TEST(CatalogueShape, GlamourAndBerryMascaraIsOneColour) {
    for (LookId look : {LookId::Glamour, LookId::ClassicBerry}) {
        EXPECT_EQ(distinctIn(look, Mascara, &SlotData::colorName), 1u) << nameOf(look);
        EXPECT_EQ(distinctIn(look, Mascara, &SlotData::colorValue), 1u) << nameOf(look);
    }
}

TEST(CatalogueShape, AColourNameIsALabelNotAKey) {
    bool nameWithTwoValues = false, valueWithTwoNames = false;
    for (int slot = 0; slot < kSlots; ++slot) {
        // Both maps are rebuilt for each slot, so a name that means different colours in two slots
        // is not counted; the ambiguity has to lie within one slot.
        std::map<std::string_view, std::set<std::string_view>> valuesOfName, namesOfValue;
        forEachDatum([&](LookId, int, int s, const SlotData& data) {
            if (s != slot) return;
            valuesOfName[data.colorName].insert(data.colorValue);
            namesOfValue[data.colorValue].insert(data.colorName);
        });
        auto several = [](const auto& entry) { return entry.second.size() > 1; };
        // The flags gather over the slots: one slot with such a name, and one, possibly another,
        // with such a value, satisfy the test.
        nameWithTwoValues |= std::any_of(valuesOfName.begin(), valuesOfName.end(), several);
        valueWithTwoNames |= std::any_of(namesOfValue.begin(), namesOfValue.end(), several);
    }
    // Code that looks a colour up by its name, or a name by its colour, could therefore pick the
    // wrong one.
    EXPECT_TRUE(nameWithTwoValues);
    EXPECT_TRUE(valueWithTwoNames);
}

TEST(CatalogueShape, ProductsAndLinksAreSharedAcrossData) {
    // Unlike the previous test, these maps span all slots and looks together.
    std::map<std::string_view, std::set<std::string_view>> valuesOfProduct, productsOfLink;
    std::map<std::string_view, std::set<int>> slotsOfProduct;
    forEachDatum([&](LookId, int, int slot, const SlotData& data) {
        valuesOfProduct[data.product].insert(data.colorValue);
        productsOfLink[data.link].insert(data.product);
        slotsOfProduct[data.product].insert(slot);
    });
    auto several = [](const auto& entry) { return entry.second.size() > 1; };
    // These checks ask for at least one example of each kind of sharing, not for a number: a
    // product with several colours, a link with several products, and a product used for both Eye
    // Lid and Eye Crease.
    EXPECT_TRUE(std::any_of(valuesOfProduct.begin(), valuesOfProduct.end(), several));
    EXPECT_TRUE(std::any_of(productsOfLink.begin(), productsOfLink.end(), several));
    EXPECT_TRUE(std::any_of(slotsOfProduct.begin(), slotsOfProduct.end(), [](const auto& entry) {
        return entry.second.count(EyeLid) == 1 && entry.second.count(EyeCrease) == 1;
    }));
}

// A link: shop host and path, an optional visit, then the product number followed by a
// category or by two tracking parameters.
struct LinkParts {
    // Empty when the link did not have the expected form; a match cannot leave it empty.
    std::string shop;
    bool visit = false;
    // Includes the product number, so a matching link has 2 or 3.
    int queryParameters = 0;
};

// Returns a default LinkParts unless the whole link matches, so callers test shop for emptiness.
LinkParts split(std::string_view link) {
    // Static, so the pattern is compiled once and not for each of the 972 links.
    static const std::regex form(
        R"(((?:[a-z0-9-]+\.)+[a-z]+(?:/[A-Za-z0-9._-]+)+)(;visit=[A-Za-z0-9]+)?\?[A-Za-z]+=[0-9]+((?:&[A-Za-z_]+=[A-Za-z0-9_-]+){1,2}))");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(link.begin(), link.end(), match, form)) return {};
    // The third group encloses the repetition and so holds all trailing parameters, not just the
    // last. For "?id=12&a=b&c=d" it is "&a=b&c=d": two ampersands plus the product number make 3.
    const std::string rest = match[3].str();
    return {match[1].str(), match[2].matched, 1 + static_cast<int>(std::count(rest.begin(), rest.end(), '&'))};
}

TEST(CatalogueShape, LinksLeadToOneShopUnderOnePath) {
    std::set<std::string> shops;
    std::set<bool> visits;
    std::set<int> queryForms;
    forEachDatum([&](LookId, int, int, const SlotData& data) {
        const LinkParts parts = split(data.link);
        EXPECT_FALSE(parts.shop.empty()) << data.link;
        // Recorded even when split failed; the empty shop then also raises the count checked at
        // the end.
        shops.insert(parts.shop);
        visits.insert(parts.visit);
        queryForms.insert(parts.queryParameters);
    });
    EXPECT_EQ(shops.size(), 1u);
    // Equality with both values demands that links with and without a visit occur, and likewise
    // for the two query lengths below.
    EXPECT_EQ(visits, (std::set<bool>{false, true}));
    EXPECT_EQ(queryForms, (std::set<int>{2, 3}));
}

TEST(CatalogueShape, TipsAreOneOrTwoSentencesOfTheRightLength) {
    for (LookId look : kAllLooks)
        for (int slot = 0; slot < kSlots; ++slot) {
            // Tips belong to a look and a slot, not to a type, so there are 3 x 9 = 27 of them.
            const std::string_view tip = tips(look)[slot];
            SCOPED_TRACE(std::string(nameOf(look)) + " " + kSlotNames[slot]);
            EXPECT_GE(tip.size(), 52u);
            EXPECT_LE(tip.size(), 91u);
            EXPECT_EQ(tip.back(), '.');
            // Sentences are counted by their full stops, so a tip with an abbreviation or a
            // decimal point would count as longer than it reads.
            const auto sentences = std::count(tip.begin(), tip.end(), '.');
            EXPECT_GE(sentences, 1);
            EXPECT_LE(sentences, 2);
        }
}

}  // namespace
}  // namespace lumesca::catalogue
