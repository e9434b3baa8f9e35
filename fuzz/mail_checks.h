/*
 * Takes a composed mail apart again and compares what it finds with the form and settings it was
 * made from, aborting at the first mismatch. The raw data is cut into lines, then the headers are
 * unfolded and checked by position, which yields the boundary that splits the body into parts.
 * Each part is decoded to text and searched for the slot values. Later steps index and slice by
 * sizes that earlier checks have settled, so the order of the checks matters.
 */
#pragma once
// What every composed share mail must be, whatever was posted: seven headers on lines of
// their own, no line over 998 octets, CRLF line ends only, two quoted-printable parts that
// decode to text holding every value as posted.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "server/form.h"
#include "server/mime.h"

namespace lumesca::fuzz {

using share_server::Mail;
using share_server::MailSettings;
using share_server::ShareForm;

inline constexpr std::size_t kMaxLine = 998;
// Counts the '=' of a soft line break too, but not the CRLF.
inline constexpr std::size_t kMaxQpLine = 76;
inline constexpr std::size_t kMaxEncodedWord = 75;
inline constexpr std::array<std::string_view, 7> kHeaderNames{
    "Date", "From", "To", "Subject", "Message-ID", "MIME-Version", "Content-Type"};

inline bool printableAscii(std::string_view text) {
    // Bytes above 0x7e fail whether char is signed or not, since negative values are below 0x20.
    // Empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

inline std::string base64Decode(std::string_view text, const std::string& mail) {
    FUZZ_CHECK(text.size() % 4 == 0, mail);
    std::string out(text.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    FUZZ_CHECK(length >= 0, mail);
    // EVP_DecodeBlock counts padding as zero bytes, so they are cut off: "YQ==" gives length 3,
    // and less two '=' leaves the one byte "a".
    const auto padding = static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

// An unfolded header value of RFC 2047 B-words separated by single spaces, decoded.
inline std::string decodeWords(std::string_view value, const std::string& mail) {
    std::string decoded;
    while (!value.empty()) {
        const std::size_t space = value.find(' ');
        const std::string_view word = value.substr(0, space);
        FUZZ_CHECK(word.size() <= kMaxEncodedWord, mail);
        // The prefix takes 10 characters and the suffix 2. The length test stops "=?UTF-8?B?=", 11
        // characters whose last '?' serves both ends, for which size - 12 below would wrap.
        FUZZ_CHECK(word.starts_with("=?UTF-8?B?") && word.ends_with("?=") && word.size() >= 12, mail);
        decoded += base64Decode(word.substr(10, word.size() - 12), mail);
        value = space == std::string_view::npos ? std::string_view{} : value.substr(space + 1);
        // A trailing space fails here; a doubled one gives an empty word that fails the prefix
        // test in the next round.
        FUZZ_CHECK(space == std::string_view::npos || !value.empty(), mail);
    }
    return decoded;
}

// A header's text as written: as it stands when printable ASCII, else encoded words.
inline void checkHeaderText(std::string_view value, const std::string& expected, const std::string& mail) {
    if (printableAscii(expected)) {
        FUZZ_CHECK(value == expected, mail);
    } else {
        FUZZ_CHECK(decodeWords(value, mail) == expected, mail);
    }
}

// The lines of data without their CRLF; every CR and LF must belong to a CRLF.
inline std::vector<std::string_view> crlfLines(std::string_view data, const std::string& mail) {
    std::vector<std::string_view> lines;
    // Empty data fails here. The returned lines are views into data, which must outlive them.
    FUZZ_CHECK(data.ends_with("\r\n"), mail);
    while (!data.empty()) {
        const std::size_t end = data.find("\r\n");
        FUZZ_CHECK(end != std::string_view::npos, mail);
        const std::string_view line = data.substr(0, end);
        // A stray CR or LF stays inside the line: "a\r\r\n" is cut at the second CR and leaves
        // "a\r".
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, mail);
        FUZZ_CHECK(line.size() <= kMaxLine, mail);
        lines.push_back(line);
        data.remove_prefix(end + 2);
    }
    return lines;
}

// Quoted-printable lines back to text, CRLF read as '\n'.
inline std::string decodeQuotedPrintable(const std::vector<std::string_view>& lines, const std::string& mail) {
    auto hex = [&](char c) {
        FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), mail);
        return c <= '9' ? c - '0' : c - 'A' + 10;
    };
    std::string text;
    for (const std::string_view line : lines) {
        FUZZ_CHECK(line.size() <= kMaxQpLine, mail);
        // SMTP treats a leading dot specially, and a lone dot ends the message, so a bare one is
        // refused at the start of a line.
        FUZZ_CHECK(!line.starts_with("."), mail);
        FUZZ_CHECK(printableAscii(line), mail);
        // Mail transport may strip blanks at a line's end, which would change the decoded value.
        FUZZ_CHECK(line.empty() || (line.back() != ' ' && line.back() != '\t'), mail);
        const bool soft = line.ends_with("=");  // an escape ends in a hex digit
        const std::string_view content = soft ? line.substr(0, line.size() - 1) : line;
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (content[i] != '=') {
                text += content[i];
                continue;
            }
            // An escape split by a soft break fails: "=C=" leaves the content "=C", where i + 2
            // equals the size.
            FUZZ_CHECK(i + 2 < content.size(), mail);
            text += static_cast<char>(hex(content[i + 1]) * 16 + hex(content[i + 2]));
            i += 2;
        }
        // After a soft break the next line continues the same line of text.
        if (!soft) text += '\n';
    }
    return text;
}

inline std::string escapeHtml(std::string_view text) { return share_server::escapeHtml(text); }

inline void checkMail(const Mail& mail, const ShareForm& form, const MailSettings& settings) {
    const std::string& data = mail.data;
    FUZZ_CHECK(mail.recipient == form.recipient, data);
    FUZZ_CHECK(mail.sender == settings.sender, data);
    const std::vector<std::string_view> lines = crlfLines(data, data);

    // Headers up to the first empty line, folded lines joined to the one before.
    std::vector<std::pair<std::string_view, std::string>> headers;
    // Ends up on the empty line that closes the headers; the body loop starts by stepping past it.
    std::size_t at = 0;
    for (; at < lines.size() && !lines[at].empty(); ++at) {
        const std::string_view line = lines[at];
        if (line.front() == ' ' || line.front() == '\t') {
            FUZZ_CHECK(!headers.empty(), data);
            // The leading blank is kept, so encoded words folded onto separate lines end up with
            // the single space that decodeWords expects between them.
            headers.back().second += line;
            continue;
        }
        const std::size_t colon = line.find(": ");
        FUZZ_CHECK(colon != std::string_view::npos && colon > 0, data);
        headers.emplace_back(line.substr(0, colon), std::string(line.substr(colon + 2)));
    }
    FUZZ_CHECK(at < lines.size(), data);
    FUZZ_CHECK(headers.size() == kHeaderNames.size(), data);
    // The fixed order is what lets the code below pick From, To, Subject and Content-Type as
    // headers 1, 2, 3 and 6.
    for (std::size_t i = 0; i < headers.size(); ++i) FUZZ_CHECK(headers[i].first == kHeaderNames[i], data);

    FUZZ_CHECK(headers[2].second == "<" + form.recipient + ">", data);
    checkHeaderText(headers[3].second, settings.subject, data);
    const std::string& from = headers[1].second;
    const std::string address = "<" + settings.sender + ">";
    if (settings.senderName.empty()) {
        FUZZ_CHECK(from == address, data);
    } else {
        FUZZ_CHECK(from.size() > address.size() + 1 && from.ends_with(" " + address), data);
        const std::string name = from.substr(0, from.size() - address.size() - 1);
        // An encoded word starts with '=', so it cannot be taken for a quoted string. A bare,
        // unquoted name goes to decodeWords and fails there.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            // A quoted string: '"' and '\\' only as quoted pairs.
            std::string unquoted;
            for (std::size_t i = 1; i + 1 < name.size(); ++i) {
                FUZZ_CHECK(name[i] != '"', data);
                if (name[i] == '\\') ++i;
                // A backslash must not consume the closing quote: in "a\" the quotes are part of
                // the name, i moves from 2 to 3, and 3 + 1 is not below the size 4.
                FUZZ_CHECK(i + 1 < name.size(), data);
                unquoted += name[i];
            }
            FUZZ_CHECK(unquoted == settings.senderName, data);
        } else {
            FUZZ_CHECK(decodeWords(name, data) == settings.senderName, data);
        }
    }

    const std::string_view contentType = headers[6].second;
    const std::string_view prefix = "multipart/alternative; boundary=\"";
    FUZZ_CHECK(contentType.starts_with(prefix) && contentType.ends_with("\""), data);
    // The last - 1 drops the closing quote. If the header is just the prefix, its one quote passes
    // both tests above, the length wraps and the boundary comes out empty, which the next check
    // catches.
    const std::string boundary(contentType.substr(prefix.size(), contentType.size() - prefix.size() - 1));
    FUZZ_CHECK(!boundary.empty(), data);

    // Body: a preamble, two parts, the close; no other line looks like a delimiter.
    std::vector<std::vector<std::string_view>> parts;
    bool closed = false;
    for (++at; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        // Once the closing delimiter is seen, even an empty line after it fails.
        FUZZ_CHECK(!closed, data);
        if (line.starts_with("--" + boundary)) {
            FUZZ_CHECK(line == "--" + boundary || line == "--" + boundary + "--", data);
            // The size tells the close from an opening delimiter whose boundary itself ends in
            // "--": for boundary "x--", the opening "--x--" has 5 characters and the close has 7.
            closed = line.ends_with("--") && line.size() == boundary.size() + 4;
            if (!closed) parts.emplace_back();
            continue;
        }
        // Lines before the first delimiter are the preamble and are dropped.
        if (!parts.empty()) parts.back().push_back(line);
    }
    FUZZ_CHECK(closed && parts.size() == 2, data);

    std::array<std::string, 2> texts;
    const std::array<std::string_view, 2> types{"text/plain", "text/html"};
    for (std::size_t p = 0; p < 2; ++p) {
        const auto& part = parts[p];
        // Two header lines, the empty line after them and an empty last line; with exactly 4 the
        // content passed to the decoder is empty.
        FUZZ_CHECK(part.size() >= 4, data);
        FUZZ_CHECK(part[0] == "Content-Type: " + std::string(types[p]) + "; charset=utf-8", data);
        FUZZ_CHECK(part[1] == "Content-Transfer-Encoding: quoted-printable", data);
        FUZZ_CHECK(part[2].empty() && part.back().empty(), data);
        texts[p] = decodeQuotedPrintable({part.begin() + 3, part.end() - 1}, data);
    }

    // Every value as posted, in the text as it stands and in the HTML escaped.
    for (const auto& slot : form.slots) {
        for (const auto& [label, value] : {std::pair{"Colour", &slot.color}, std::pair{"Product", &slot.product},
                                           std::pair{"Tip", &slot.description}}) {
            const std::string bare = std::string(label) + ":";
            // The newlines on both sides tie the match to whole lines, so a value cut short or run
            // on does not pass. An empty value leaves the label with no space after it, as in
            // "\nTip:\n".
            FUZZ_CHECK(texts[0].find("\n" + bare + (value->empty() ? "" : " " + *value) + "\n") != std::string::npos,
                       data);
            FUZZ_CHECK(texts[1].find("\n" + bare + (value->empty() ? "" : " " + escapeHtml(*value)) + "<br>\n") !=
                           std::string::npos,
                       data);
        }
    }
}

}  // namespace lumesca::fuzz
