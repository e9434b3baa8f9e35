/*
 * Feeds accepted and refused samples to the validators and compares the answers. recipientProblem
 * and textProblem return an empty optional for good input, validateShareForm returns a rejection
 * with a status and a reason, and isPlainLink is a plain yes or no. Most samples sit in tables, so
 * a new case is usually one more entry.
 */
#include "server/validate.h"

#include <gtest/gtest.h>

namespace lumesca::share_server {
namespace {

TEST(Recipient, AcceptsPlainAddresses) {
    // Sits exactly on the limits: 64 characters before the @, labels of up to 63 after it, and 64
    // + 1 + 63 + 1 + 63 + 1 + 61 = 254 in total.
    const std::string longest = std::string(64, 'l') + "@" + std::string(63, 'd') + "." +
                                std::string(63, 'd') + "." + std::string(61, 'd');
    ASSERT_EQ(longest.size(), 254u);
    for (const std::string& address : {std::string("someone@example.com"), std::string("a+tag@example.com"),
                                      std::string("first.last@sub.example.co.uk"),
                                      std::string("o'brien@example.ie"), std::string("x_y-z=1@mail-host.example"),
                                      longest}) {
        EXPECT_EQ(recipientProblem(address), std::nullopt) << address;
    }
}

TEST(Recipient, RefusesAnythingButOneMailbox) {
    // The two entries with an embedded zero byte pass their length of 14 explicitly, since a
    // string built from the bare literal would end at that byte. The entry of 65 letters exceeds
    // the local part's limit by one.
    const std::vector<std::string> refused{
        "",
        "a@example.com\r\nBcc: v@example.org",
        "a@example.com\nBcc: v@example.org",
        std::string("a@example.com\0", 14),
        std::string("a\0@example.com", 14),
        "a@example.com,b@example.org",
        "a@example.com;b@example.org",
        "\"x\" <a@example.com>",
        "\"x\" <a@example.com>\r\nBcc: v@example.org",
        "<a@example.com>",
        "a b@example.com",
        "a@b@example.com",
        "example.com",
        "a@localhost",
        "a@-example.com",
        "a@example..com",
        ".a@example.com",
        "a.@example.com",
        "a..b@example.com",
        "a%b@example.com",
        "b!a@example.com",
        "a@[127.0.0.1]",
        "\xc3\xa9@example.com",
        "a\t@example.com",
        std::string(65, 'l') + "@example.com",
        "a@" + std::string(250, 'd') + ".com",
    };
    for (const std::string& address : refused) {
        EXPECT_TRUE(recipientProblem(address)) << address;
    }
}

TEST(Text, RefusesControlsAndBrokenUtf8) {
    // Markup characters are acceptable text here, as are UTF-8 sequences of two, three and four
    // bytes.
    EXPECT_EQ(textProblem("Soft Ivory & <b>\xc3\xa9\xe2\x82\xac\xf0\x9f\x92\x84"), std::nullopt);
    // The byte cases differ in kind: C2 85 is well-formed but encodes a control character, C3
    // alone is cut short, C0 AF is an overlong form, ED A0 80 a surrogate, F4 90 80 80 lies beyond
    // U+10FFFF, and FF does not occur in UTF-8.
    for (const std::string& text :
         {std::string("line\r\nBcc: x"), std::string("a\nb"), std::string("nul\0", 4), std::string("tab\t"),
          std::string("del\x7f"), std::string("c1\xc2\x85"), std::string("\xc3"), std::string("\xc0\xaf"),
          std::string("\xed\xa0\x80"), std::string("\xf4\x90\x80\x80"), std::string("\xff")}) {
        EXPECT_TRUE(textProblem(text)) << testing::PrintToString(text);
    }
}

TEST(Text, ValidationNamesTheOffendingVariable) {
    ShareForm form;
    form.recipient = "a@example.com";
    // With the recipient set and the slots untouched the form passes, so the rejection further
    // down comes from the link alone.
    EXPECT_EQ(validateShareForm(form), std::nullopt);
    form.slots[8].link = "shop.example.com/\r\nBcc: x";
    const auto rejection = validateShareForm(form);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->status, 400);
    // The reason must carry the form's variable name for slot 8, so the sender can tell which
    // value was refused.
    EXPECT_NE(rejection->reason.find("Lipstick_Link"), std::string::npos);
}

TEST(Links, OnlyPlainHostsAndPathsAreClickable) {
    // A link here has no scheme, may carry a port, and needs two hex digits after a percent sign:
    // %20 passes while %zz below does not. A bare localhost is accepted, unlike in a recipient.
    for (const char* link : {"shop.example.com", "shop.example.com/p/1?id=2&cat=3",
                             "shop.example.com:8080/a;visit=1?x=%20#top", "localhost/x"}) {
        EXPECT_TRUE(isPlainLink(link)) << link;
    }
    // A colon after the host has to introduce a port, which rules out javascript: and data: links,
    // and 99999 is above the highest port, 65535.
    for (const char* link : {"", "javascript:alert(1)", "javascript:alert(1)//", "http://shop.example.com",
                             "//evil.example", "user@evil.example/x", "shop.example.com\"onmouseover=x",
                             "shop.example.com/<script>", "shop.example.com/a b", "shop.example.com/%zz",
                             "shop.example.com:99999/", "-bad.example/x", "shop.example.com/'x'",
                             "shop.example.com/\\x", "data:text/html,x"}) {
        EXPECT_FALSE(isPlainLink(link)) << link;
    }
}

TEST(Recipient, RateKeyIgnoresCaseAndTags) {
    // Upper case and the "+news" tag go, the dot stays, so both spellings map to one key and would
    // be counted together by a limiter.
    EXPECT_EQ(recipientKey("Some.One+news@Example.COM"), "some.one@example.com");
    EXPECT_EQ(recipientKey("some.one@example.com"), "some.one@example.com");
}

}  // namespace
}  // namespace lumesca::share_server
