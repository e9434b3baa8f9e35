/*
 * Checks the path from a posted body to a ShareForm: decodeComponent undoes the URL encoding of
 * one name or value, and parseShareForm splits the body, decodes it and fills the recipient and
 * the slots. A parse yields either a ShareForm or a Rejection with an HTTP status and a reason, so
 * tests look at which one they hold before reading it.
 */
#include "server/form.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

// A plus sign becomes a space, while %2B stays a plus. Hex digits work in either case. A NUL
// decodes to one real byte, so its expected string is built by length, since a literal would end
// up empty.
TEST(FormDecoding, DecodesComponents) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "plain"},
        {"Soft+Ivory", "Soft Ivory"},
        {"a%2Btag%40example.com", "a+tag@example.com"},
        {"%26%3D%2B%25%23%3C%3E%22", "&=+%#<>\""},
        {"%c3%a9t%C3%A9", "\xc3\xa9t\xc3\xa9"},
        {"%00", std::string(1, '\0')},
        {"", ""},
    };
    for (const auto& [encoded, decoded] : cases) {
        const auto result = decodeComponent(encoded);
        ASSERT_TRUE(result) << encoded;
        EXPECT_EQ(*result, decoded) << encoded;
    }
}

// An escape needs two hex digits: %%41 fails because another percent sign follows the first.
TEST(FormDecoding, RefusesMalformedEscapes) {
    for (const char* encoded : {"%", "%4", "abc%", "%zz", "%g0", "%%41"}) {
        EXPECT_FALSE(decodeComponent(encoded)) << encoded;
    }
}

TEST(FormFields, NamesAreTheAppsThirtySeven) {
    std::set<std::string> names{kRecipientField};
    for (const SlotFields& slot : kSlots) {
        names.insert({slot.color, slot.product, slot.description, slot.link});
    }
    // One recipient plus nine slots of four names makes 37. The set drops duplicates, so two slots
    // sharing a name would lower the count.
    EXPECT_EQ(names.size(), 37u);
    EXPECT_TRUE(names.count("Lipstick_Link"));
    EXPECT_FALSE(names.count("Lipstick_Product_Link"));
    EXPECT_TRUE(names.count("Eye_Shadow_Product_Link"));
    EXPECT_TRUE(names.count("Blush_Color"));
    EXPECT_STREQ(kSlots[1].displayName, "Eye Lid");
    EXPECT_STREQ(kSlots[5].displayName, "Cheeks");
}

TEST(FormParsing, FillsEveryFieldOfAFullPalette) {
    const auto variables = testing::fullPalette("someone+tag@example.com");
    const FormResult result = parseShareForm(testing::formBody(variables), {});
    ASSERT_TRUE(std::holds_alternative<ShareForm>(result));
    const ShareForm& form = std::get<ShareForm>(result);
    EXPECT_EQ(form.recipient, "someone+tag@example.com");
    EXPECT_EQ(form.slots[0].color, "Foundation Colour");
    EXPECT_EQ(form.slots[1].product, "Eye Lid Product");
    EXPECT_EQ(form.slots[5].description, "Tip for the Cheeks.");
    EXPECT_EQ(form.slots[8].link.rfind("shop.example.com/p/", 0), 0u);
}

TEST(FormParsing, MissingAndUnknownVariablesAreFine) {
    // The body holds an empty piece between two ampersands, an unknown name and a name without an
    // equals sign; none of them is an error.
    const FormResult result = parseShareForm("emailAddress=a%40example.com&&other=1&flag", {});
    ASSERT_TRUE(std::holds_alternative<ShareForm>(result));
    const ShareForm& form = std::get<ShareForm>(result);
    EXPECT_EQ(form.recipient, "a@example.com");
    for (const SlotValues& slot : form.slots) EXPECT_TRUE(slot.color.empty() && slot.link.empty());
}

TEST(FormParsing, DropsSpacesAroundTheAddressOnly) {
    const auto trimmed = parseShareForm("emailAddress=+a%40example.com%20%20&Blush_Color=+x+", {});
    ASSERT_TRUE(std::holds_alternative<ShareForm>(trimmed));
    EXPECT_EQ(std::get<ShareForm>(trimmed).recipient, "a@example.com");
    EXPECT_EQ(std::get<ShareForm>(trimmed).slots[5].color, " x ");
    // Only outer spaces are trimmed. The CR and LF must survive parsing so that a later address
    // check can still see and refuse them.
    const auto inner = parseShareForm("emailAddress=a+b%40example.com%0d%0a", {});
    EXPECT_EQ(std::get<ShareForm>(inner).recipient, "a b@example.com\r\n");
}

TEST(FormParsing, RefusesBadBodies) {
    const std::string longValue(2049, 'x');
    // Builds v0 to v64, 65 variables with distinct names, so the count is refused and not a
    // repeat.
    const std::string manyVariables = [] {
        std::string body;
        for (int i = 0; i < 65; ++i) body += "v" + std::to_string(i) + "=1&";
        return body;
    }();
    const std::vector<std::pair<std::string, int>> cases{
        {"emailAddress=a%40x.com&emailAddress=b%40y.com", 400},
        {"Foundation_Color=a&Foundation_Color=b", 400},
        {"emailAddress=a%4", 400},
        {"Foundation%ZZColor=a", 400},
        {"Blush_Product=" + longValue, 413},
        {manyVariables, 400},
    };
    for (const auto& [body, status] : cases) {
        const FormResult result = parseShareForm(body, {});
        ASSERT_TRUE(std::holds_alternative<Rejection>(result)) << body.substr(0, 60);
        EXPECT_EQ(std::get<Rejection>(result).status, status) << body.substr(0, 60);
        EXPECT_FALSE(std::get<Rejection>(result).reason.empty());
    }
}

// Together with the 2049-byte case above, this pins the default limit at exactly 2048. The body
// has no recipient, which the parser doesn't mind.
TEST(FormParsing, FieldLimitIsInclusive) {
    const std::string body = "Blush_Product=" + std::string(2048, 'x');
    EXPECT_TRUE(std::holds_alternative<ShareForm>(parseShareForm(body, {})));
}

}  // namespace
}  // namespace lumesca::share_server
