// Colours said in words: the catalogue's own colour names, given by people, against the
// words computed from the values alone.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "looks/catalogue.h"
#include "looks/colour_words.h"

namespace lumesca {
namespace {

// One row of the table below. Only the value goes into colourWords and only the words are
// compared; the name serves the test's name and the failure text, so a row shows what the computed
// words make of a colour without its name.
struct Named {
    const char* name;  // as the catalogue names it
    const char* value;
    const char* words;
};

// GoogleTest finds this overload by the type's namespace and prints a row as "Berry Crush
// 0x9c3355" instead of its raw bytes.
void PrintTo(const Named& n, std::ostream* os) { *os << n.name << " " << n.value; }

class ColourWords : public testing::TestWithParam<Named> {};

TEST_P(ColourWords, SayWhatAPersonCallsTheColour) {
    EXPECT_EQ(looks::colourWords(GetParam().value), GetParam().words);
}

// Close neighbours hold the borders between words in place: 0xb5122a is "a deep bright red" while
// 0xc8102e is "a bright red", and 0xe0a080 is a light peach while 0xc49a86 is a medium nude. A
// shifted limit in the computation shows up in such pairs first. Name and words need not agree:
// Pearl is said as white.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ColourWords,
    testing::Values(Named{"Berry Crush", "0x9c3355", "a deep berry red"}, Named{"Raspberry", "0xb03a5b", "a medium berry red"},
                    Named{"Deep Plum", "0x4e2a3f", "a deep plum"}, Named{"Aubergine", "0x3f2438", "a deep plum"},
                    Named{"Plum Jam", "0x7a3358", "a deep plum"}, Named{"Burgundy", "0x5e1f2d", "a deep wine"},
                    Named{"Merlot", "0x6b1f2e", "a deep wine"}, Named{"Cherry Red", "0xb5122a", "a deep bright red"},
                    Named{"True Red", "0xc8102e", "a bright red"}, Named{"Scarlet", "0xd0202f", "a bright red"},
                    Named{"Brick Red", "0x9c2f24", "a deep brick red"}, Named{"Coral", "0xf08a76", "a medium coral"},
                    Named{"Coral Tint", "0xf0a08c", "a light coral"}, Named{"Coral Red", "0xe04a3f", "a bright coral red"},
                    Named{"Terracotta", "0xa5593b", "a medium terracotta"}, Named{"Rose", "0xd0808a", "a medium rose"},
                    Named{"Dusty Rose", "0xd6a9a0", "a light rose"}, Named{"Rosewood", "0xa05a64", "a medium rose"},
                    Named{"Baby Pink", "0xf2b5b9", "a light pink"}, Named{"Hot Pink", "0xe0407a", "a bright pink"},
                    Named{"Pink Nude", "0xd49a9a", "a medium pink nude"}, Named{"Mauve", "0xb07a8a", "a medium mauve"},
                    Named{"Soft Mauve", "0xc39aa6", "a medium mauve"}, Named{"Taupe", "0x9c8574", "a soft taupe"},
                    Named{"Light Taupe", "0xc3ad9a", "a light soft taupe"}, Named{"Nude", "0xc49a86", "a medium nude"},
                    Named{"Fair Porcelain", "0xf2d6c2", "a light nude"}, Named{"Peach", "0xe0a080", "a light peach"},
                    Named{"Soft Peach", "0xf1c9a8", "a light peach"}, Named{"Apricot", "0xe8b08a", "a light peach"},
                    Named{"Chocolate", "0x6a3b2e", "a deep brown"}, Named{"Warm Brown", "0x6b4a35", "a deep brown"},
                    Named{"Brown Black", "0x3a2a22", "a deep brown black"}, Named{"Bronze Glow", "0xb5794a", "a medium bronze"},
                    Named{"Antique Gold", "0xbf9b5a", "a medium gold"}, Named{"Gold Leaf", "0xd4ae5f", "a light gold"},
                    Named{"Ivory", "0xf5ecdc", "a light soft ivory"}, Named{"Sand", "0xdcc3a1", "a light beige"},
                    Named{"Jet Black", "0x111111", "black"}, Named{"Pearl", "0xf4eee6", "white"},
                    Named{"Charcoal", "0x3a3a3c", "a deep grey"}, Named{"Slate", "0x5b6470", "a medium grey"},
                    Named{"Midnight Navy", "0x25304d", "a deep navy"}, Named{"Steel Blue", "0x4a5f7a", "a deep blue"},
                    Named{"Deep Teal", "0x1f4f55", "a deep teal"}, Named{"Forest", "0x2f4a3a", "a deep green"},
                    Named{"Smoky Olive", "0x5b5a3a", "a deep olive"}, Named{"Violet Smoke", "0x5a4270", "a deep purple"},
                    Named{"Lilac Haze", "0xcdb5cf", "a light lilac"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "Berry Crush" becomes
        // "BerryCrush". The results must also differ from row to row, so two names that differ
        // only in spaces would clash.
        std::string name;
        for (const char c : std::string(info.param.name)) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
        return name;
    });

// Every colour of the catalogue is said, and in the three parts: how light, and which family.
TEST(ColourWordsCatalogue, EveryCatalogueColourIsSaid) {
    // A set, so a value used by several slots is checked once.
    std::set<std::string> values;
    for (int look = 0; look < catalogue::kLooks; ++look) {
        // Entry numbers run from 1 up to and including the limit, whereas looks are counted from
        // 0.
        for (int number = 1; number <= catalogue::kEntriesPerLook; ++number) {
            for (const catalogue::SlotData& slot : catalogue::entry(static_cast<catalogue::LookId>(look), number).slots) {
                values.insert(std::string(slot.colorValue));
            }
        }
    }
    // Keeps the loop below from passing on an empty or much shortened catalogue.
    EXPECT_GE(values.size(), 175u);
    for (const std::string& value : values) {
        const std::string words = looks::colourWords(value);
        // Black and white stand alone. The other openings end in a space, so a bare "a light" with
        // no colour after it fails, while "a light soft taupe" passes by its first part.
        EXPECT_TRUE(words == "black" || words == "white" || words.starts_with("a light ") ||
                    words.starts_with("a medium ") || words.starts_with("a deep ") || words.starts_with("a bright ") ||
                    words.starts_with("a soft "))
            << value << ": " << words;
    }
}

TEST(ColourWordsCatalogue, ANamedColourReadsWithItsWordsAndBadValuesWithNone) {
    EXPECT_EQ(looks::colourPhrase("Berry Crush", "0x9c3355"), "Berry Crush, a deep berry red");
    // A hash sign with capital digits is read like 0x with small ones.
    EXPECT_EQ(looks::colourPhrase("", "#9C3355"), "a deep berry red");
    EXPECT_EQ(looks::colourPhrase("Berry Crush", ""), "Berry Crush");
    // Among these are a missing prefix, five digits, seven digits and letters beyond f. "0x-12345"
    // has the right length, so counting characters would let it through, and a number parser that
    // takes a sign would as well.
    for (const char* bad : {"", "9c3355", "0x9c335", "0x9c33555", "#gg0000", "0x-12345"}) {
        EXPECT_EQ(looks::colourWords(bad), "") << bad;
    }
}

}  // namespace
}  // namespace lumesca
