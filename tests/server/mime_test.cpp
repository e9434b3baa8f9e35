/*
 * Checks how buildMail turns a ShareForm, the mail settings and a stamp into a complete message,
 * and how its text encoders behave by themselves. Message tests start from a parsed full palette,
 * change a few slots, build the mail and parse it back, so they compare decoded text; the
 * line-length test reads the raw data instead. The encoder tests compare exact output and also
 * decode it again to show that nothing is lost.
 */
#include "server/mime.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>

#include "server/validate.h"
#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

const MailSettings kSettings{"share@lumesca.example", "Lumesca", "Your palette"};
// A fixed time and id make the Date and Message-ID headers predictable: 1767225600 is midnight UTC
// on 1 January 2026, and the id is joined to the sender's domain.
const MessageStamp kStamp{std::chrono::system_clock::from_time_t(1767225600), "0123456789ABCDEF"};

// If the parser refused the palette, std::get would throw and fail the calling test, so a
// rejection can't pass as an empty form.
ShareForm fullForm() {
    auto parsed = parseShareForm(testing::formBody(testing::fullPalette("someone+tag@example.com")), {});
    return std::get<ShareForm>(parsed);
}

std::string base64Decode(const std::string& text) {
    std::string out(text.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    // EVP_DecodeBlock counts three bytes for every four characters, padding included, so one byte
    // is taken off for each equals sign. YQ== gives 3 - 2 = 1 byte, the letter a.
    out.resize(static_cast<std::size_t>(length) - std::count(text.begin(), text.end(), '='));
    return out;
}

// Decodes a header made of RFC 2047 B-words, checking each word's length on the way.
std::string decodeEncodedWords(const std::string& value) {
    static const std::regex word(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)");
    std::string decoded;
    // Visits only the encoded words. The folding space between them is dropped, as RFC 2047 asks,
    // and so is plain text around them, such as the address in From.
    for (std::sregex_iterator it(value.begin(), value.end(), word), end; it != end; ++it) {
        // RFC 2047 allows 75 characters for a word, counting its charset prefix and closing mark.
        EXPECT_LE(it->length(), 75);
        const std::string piece = base64Decode((*it)[1]);
        // Each word is tested before joining, because two halves of a split character would look
        // correct once put together.
        EXPECT_EQ(textProblem(piece), std::nullopt) << "a word splits a character";
        decoded += piece;
    }
    return decoded;
}

// Positions of each slot's display name in text, which must rise.
void expectSlotsInOrder(const std::string& text) {
    std::size_t last = 0;
    for (const SlotFields& slot : kSlots) {
        // Looks for the colour value that the full palette gives each slot, such as Foundation
        // Colour, so this works only for forms that still hold those values.
        const std::size_t at = text.find(std::string(slot.displayName) + " Colour", last);
        ASSERT_NE(at, std::string::npos) << slot.displayName;
        last = at;
    }
}

TEST(MailMessage, HasTheHeadersAndTwoUtf8Parts) {
    const Mail mail = buildMail(fullForm(), kSettings, kStamp);
    EXPECT_EQ(mail.recipient, "someone+tag@example.com");
    EXPECT_EQ(mail.sender, "share@lumesca.example");
    const testing::ParsedMail parsed = testing::parseMail(mail.data);
    for (const char* name : {"Date", "From", "To", "Subject", "Message-ID", "MIME-Version", "Content-Type"}) {
        // Exactly one of each: a missing header and a repeated one both fail.
        EXPECT_EQ(parsed.header(name).size(), 1u) << name;
    }
    EXPECT_EQ(parsed.header("Date")[0], "Thu, 01 Jan 2026 00:00:00 +0000");
    EXPECT_EQ(parsed.header("From")[0], "\"Lumesca\" <share@lumesca.example>");
    EXPECT_EQ(parsed.header("To")[0], "<someone+tag@example.com>");
    EXPECT_EQ(parsed.header("Message-ID")[0], "<0123456789ABCDEF@lumesca.example>");
    EXPECT_EQ(parsed.header("MIME-Version")[0], "1.0");
    EXPECT_EQ(parsed.header("Content-Type")[0].rfind("multipart/alternative;", 0), 0u);

    ASSERT_EQ(parsed.parts.size(), 2u);
    EXPECT_EQ(parsed.parts[0].headers.at("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(parsed.parts[1].headers.at("content-type"), "text/html; charset=utf-8");
    for (const auto& part : parsed.parts) {
        EXPECT_EQ(part.headers.at("content-transfer-encoding"), "quoted-printable");
        expectSlotsInOrder(part.text);
        EXPECT_NE(part.text.find("http://shop.example.com/p/"), std::string::npos);
    }
    EXPECT_EQ(parsed.parts[0].text.rfind("Hello,\n", 0), 0u);
    EXPECT_NE(parsed.parts[1].text.find("<p>Hello,</p>"), std::string::npos);
    EXPECT_NE(parsed.parts[1].text.find("<a href=\"http://shop.example.com/p/"), std::string::npos);
}

TEST(MailMessage, UsesCrlfAndShortLines) {
    ShareForm form = fullForm();
    // A word of 2000 letters has no space to break at, and a run of 700 dots makes a wrapped line
    // begin with a dot wherever the break falls. Both force the encoder to handle its own line
    // breaks.
    form.slots[2].description = std::string(2000, 'w');
    form.slots[3].description = std::string(700, '.');
    const std::string data = buildMail(form, kSettings, kStamp).data;
    std::size_t start = 0;
    while (start < data.size()) {
        // Steps from one CRLF to the next, so the data must also end with one. The line between
        // them may hold no lone CR or LF, at most 78 characters, and no dot at its start.
        const std::size_t end = data.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "last line lacks CRLF";
        const std::string line = data.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF";
        EXPECT_LE(line.size(), 78u);
        EXPECT_NE(line.rfind(".", 0), 0u) << "line starts with a dot";
        start = end + 2;
    }
}

TEST(MailMessage, EscapesUserTextInHtmlOnly) {
    ShareForm form = fullForm();
    form.slots[0].color = "<script>alert(1)</script>";
    form.slots[0].product = "& = + % # < > \"";
    form.slots[0].description = "<img src=x onerror=alert(1)>";
    // Neither of these two links may become an href: the first has a scheme of its own, and the
    // second contains quotes.
    form.slots[4].link = "javascript:alert(1)";
    form.slots[5].link = "shop.example.com/p?a=1&b=\"x\"";
    const auto parsed = testing::parseMail(buildMail(form, kSettings, kStamp).data);
    ASSERT_EQ(parsed.parts.size(), 2u);
    const std::string& text = parsed.parts[0].text;
    const std::string& html = parsed.parts[1].text;

    EXPECT_NE(text.find("Colour: <script>alert(1)</script>"), std::string::npos);
    EXPECT_NE(text.find("Product: & = + % # < > \""), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&amp; = + % # &lt; &gt; &quot;"), std::string::npos);

    EXPECT_EQ(html.find("href=\"http://javascript"), std::string::npos);
    EXPECT_EQ(text.find("http://javascript"), std::string::npos);
    // The refused link isn't lost; the reader still sees it as plain text.
    EXPECT_NE(html.find("Link: javascript:alert(1)"), std::string::npos);
    // A quote may not end the attribute, so that link is text too.
    EXPECT_EQ(html.find("href=\"http://shop.example.com/p?a=1"), std::string::npos);
}

TEST(MailMessage, EmptyPaletteStillListsTheNineSlots) {
    ShareForm form;
    form.recipient = "a@example.com";
    const auto parsed = testing::parseMail(buildMail(form, kSettings, kStamp).data);
    ASSERT_EQ(parsed.parts.size(), 2u);
    std::size_t last = 0;
    for (const SlotFields& slot : kSlots) {
        // Expects the bare slot name on its own line, followed by a colour label with nothing
        // after it, so empty values leave no trailing space.
        const std::size_t at = parsed.parts[0].text.find(std::string("\n") + slot.displayName + "\nColour:\n", last);
        ASSERT_NE(at, std::string::npos) << slot.displayName;
        last = at;
    }
}

TEST(MailMessage, EncodesANonAsciiSubjectAndSenderName) {
    // The sender name and the subject both hold characters of more than one byte, and the
    // subject's 60 letters make it too long for one encoded word.
    const MailSettings settings{"share@lumesca.example", "Lumesca Beauté",
                                "Votre palette maquillage \xe2\x80\x94 " + std::string(60, 'x') + " \xc3\xa9t\xc3\xa9"};
    const auto parsed = testing::parseMail(buildMail(fullForm(), settings, kStamp).data);
    const std::string subject = parsed.header("Subject")[0];
    // No raw UTF-8 byte may remain in the header; the text must come back only by decoding the
    // words.
    EXPECT_EQ(subject.find("\xc3"), std::string::npos);
    EXPECT_EQ(decodeEncodedWords(subject), settings.subject);
    const std::string from = parsed.header("From")[0];
    EXPECT_EQ(decodeEncodedWords(from), "Lumesca Beauté");
    // Only the name is encoded. The address stays readable outside the encoded words.
    EXPECT_NE(from.find(" <share@lumesca.example>"), std::string::npos);
}

TEST(QuotedPrintable, EncodesByTheRules) {
    // Spaces and tabs are escaped only at a line's end, and dots only at its start. Lines hold at
    // most 76 characters including the soft break, so 76 letters split after 75. After 74 letters
    // a three-character escape no longer fits and moves whole to the next line. A dot pushed over
    // by a break is at a line start and becomes =2E.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain text", "plain text"},
        {"a=b", "a=3Db"},
        {"caf\xc3\xa9", "caf=C3=A9"},
        {"trailing \nspace\t", "trailing=20\r\nspace=09"},
        {".dot\n.\nmid.dot", "=2Edot\r\n=2E\r\nmid.dot"},
        {"cr\r", "cr=0D"},
        {std::string(76, 'a'), std::string(75, 'a') + "=\r\na"},
        {std::string(75, 'a') + ".", std::string(75, 'a') + "=\r\n=2E"},
        {std::string(74, 'a') + "=", std::string(74, 'a') + "=\r\n=3D"},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(encodeQuotedPrintable(text), encoded) << text;
        EXPECT_EQ(testing::decodeQuotedPrintable(encoded), text) << text;
    }
}

TEST(HeaderText, LeavesAsciiAndSplitsUtf8AtCharacters) {
    EXPECT_EQ(encodeHeaderText("Your palette"), "Your palette");
    // A word's 75 characters less 12 of framing leave room for 60 base64 characters, or 45 bytes.
    // The 44 letters plus the first byte of the sign would fill them exactly, so the encoder must
    // stop one byte early.
    std::string text = std::string(44, 'x') + "\xe2\x82\xac";  // the euro sign straddles a word's end
    // Adds 60 bytes in two-byte characters, so more words are needed and further breaks could fall
    // inside a character.
    for (int i = 0; i < 30; ++i) text += "\xc3\xa9";
    const std::string encoded = encodeHeaderText(text);
    // A CRLF followed by a space is how a long header continues on the next line.
    EXPECT_NE(encoded.find("\r\n "), std::string::npos);
    EXPECT_EQ(decodeEncodedWords(encoded), text);
}

}  // namespace
}  // namespace lumesca::share_server
