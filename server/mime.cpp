/*
 * Composes a complete mail from a share form, the configured settings and a stamp. buildMail
 * writes the headers, then renders the same slots twice, as plain text and as HTML, and wraps each
 * in a MIME part. The body builders use bare '\n'; encodeQuotedPrintable turns these into CRLF,
 * while headers and part framing write CRLF themselves. Form values are escaped for HTML before
 * they enter the markup, and quoted-printable is applied last. The date and the unique id come in
 * through the stamp, so equal inputs give equal mails.
 */
#include "server/mime.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

#include "server/validate.h"

namespace lumesca::share_server {

namespace {

constexpr std::size_t kMaxQpLine = 75;        // plus the '=' of a soft break
// "=?UTF-8?B?" adds 10 characters and "?=" adds 2, which stays under the 75 that RFC 2047 allows
// for one word.
constexpr std::size_t kEncodedWordBytes = 45;  // 60 base64 characters: a word of 72

const char* const kGreeting = "Hello,";
const char* const kIntroduction = "here is your Lumesca make-up palette, slot by slot.";
const char* const kClosing = "Enjoy your look!";

bool isPrintableAscii(std::string_view text) {
    // Control characters, line breaks and bytes of 0x80 and above all fail, whether char is signed
    // or not; empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

std::string hexByte(unsigned char c) {
    static const char* const digits = "0123456789ABCDEF";
    return {digits[c >> 4], digits[c & 0x0f]};
}

std::string base64(std::string_view bytes) {
    // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a terminating
    // NUL. For 4 bytes that is 2 groups, so 9 bytes are reserved and the resize keeps 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Cuts at most max bytes off the front of text without splitting a UTF-8 sequence.
std::size_t utf8Cut(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text.size();
    // text[cut] is the first byte left behind. While it is a continuation byte, the cut moves
    // back. With max 45 and a two-byte character at 44 and 45, the cut becomes 44 and the
    // character goes whole into the next piece.
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    // When only continuation bytes are found, max is used although it may split; a cut of 0 would
    // keep encodeHeaderText looping forever.
    return cut == 0 ? max : cut;
}

std::string fromHeader(const MailSettings& settings) {
    const std::string address = "<" + settings.sender + ">";
    if (settings.senderName.empty()) return address;
    if (isPrintableAscii(settings.senderName)) {
        // One quoted string, '"' and '\\' as quoted pairs, whatever specials the name holds.
        std::string quoted = "\"";
        for (const char c : settings.senderName) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return quoted + "\" " + address;
    }
    // Encoded words stand outside quotes because readers do not decode them inside a quoted
    // string.
    return encodeHeaderText(settings.senderName) + " " + address;
}

std::string senderDomain(const std::string& sender) {
    // The last '@' counts, since a quoted local part may contain one itself.
    const std::size_t at = sender.rfind('@');
    return at == std::string::npos ? "localhost" : sender.substr(at + 1);
}

// The link as it reads in a mail: a web address when it is a plain one, else its bare text.
std::string linkText(const std::string& link) {
    return isPlainLink(link) ? "http://" + link : link;
}

std::string linkHtml(const std::string& link) {
    // A link that is not plain appears only as escaped text and never becomes an href.
    if (!isPlainLink(link)) return escapeHtml(link);
    const std::string href = escapeHtml("http://" + link);
    return "<a href=\"" + href + "\">" + href + "</a>";
}

// "Label: value", or the bare "Label:" for a value the app sent empty.
std::string labelled(const char* label, const std::string& value) {
    return std::string(label) + ":" + (value.empty() ? "" : " " + value);
}

std::string plainTextBody(const ShareForm& form) {
    std::string text = std::string(kGreeting) + "\n\n" + kIntroduction + "\n";
    for (std::size_t s = 0; s < kSlotCount; ++s) {
        const SlotValues& slot = form.slots[s];
        text += "\n" + std::string(kSlots[s].displayName) + "\n";
        text += labelled("Colour", slot.color) + "\n";
        text += labelled("Product", slot.product) + "\n";
        text += labelled("Tip", slot.description) + "\n";
        text += labelled("Link", linkText(slot.link)) + "\n";
    }
    return text + "\n" + kClosing + "\n";
}

std::string htmlBody(const ShareForm& form, const MailSettings& settings) {
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       escapeHtml(settings.subject) + "</title>\n</head>\n<body>\n";
    html += "<p>" + std::string(kGreeting) + "</p>\n<p>" + kIntroduction + "</p>\n";
    for (std::size_t s = 0; s < kSlotCount; ++s) {
        const SlotValues& slot = form.slots[s];
        html += "<h2>" + std::string(kSlots[s].displayName) + "</h2>\n<p>\n";
        // labelled adds no escaping, so each value is escaped before it is passed in. linkHtml
        // returns finished markup, and escaping that again would show its tags as text.
        html += labelled("Colour", escapeHtml(slot.color)) + "<br>\n";
        html += labelled("Product", escapeHtml(slot.product)) + "<br>\n";
        html += labelled("Tip", escapeHtml(slot.description)) + "<br>\n";
        html += labelled("Link", linkHtml(slot.link)) + "\n</p>\n";
    }
    return html + "<p>" + kClosing + "</p>\n</body>\n</html>\n";
}

std::string bodyPart(const std::string& boundary, const char* mediaType, const std::string& text) {
    // The blank line ends the part's headers. The final CRLF puts the next boundary at the start
    // of a line, where it has to stand to be recognised.
    return "--" + boundary + "\r\nContent-Type: " + mediaType +
           "; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
           encodeQuotedPrintable(text) + "\r\n";
}

}  // namespace

MessageStamp freshStamp() {
    std::random_device random;
    std::string id;
    // Four 32-bit words, each written from its highest byte down, give an id of 32 hex digits.
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word = random();
        for (int shift = 24; shift >= 0; shift -= 8) id += hexByte((word >> shift) & 0xff);
    }
    return {std::chrono::system_clock::now(), id};
}

std::string encodeQuotedPrintable(std::string_view text) {
    std::string out;
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\r\n";
            lineLength = 0;
            continue;
        }
        // Spaces and tabs stay literal unless they would end a line, where transports strip them.
        const bool endsLine = i + 1 == text.size() || text[i + 1] == '\n';
        // A '\r' is not literal and comes out as "=0D", so line breaks in the output come only
        // from '\n' and from soft breaks.
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !endsLine);
        std::string piece = literal ? std::string(1, static_cast<char>(c)) : "=" + hexByte(c);
        // A piece is placed whole, so an escape is never split. At length 72 a three-character
        // escape still fits; at 73 it moves to the next line, and the soft break's '=' keeps the
        // old line within 76.
        if (lineLength + piece.size() > kMaxQpLine) {
            out += "=\r\n";
            lineLength = 0;
        }
        // Checked after the soft break, because that break can itself put a dot at the start of a
        // line.
        if (lineLength == 0 && piece == ".") piece = "=2E";
        out += piece;
        lineLength += piece.size();
    }
    return out;
}

std::string encodeHeaderText(std::string_view text) {
    if (isPrintableAscii(text)) return std::string(text);
    std::string out;
    while (!text.empty()) {
        // Each encoded word is decoded on its own, so each must hold whole characters.
        const std::size_t cut = utf8Cut(text, kEncodedWordBytes);
        // Readers drop the white space between neighbouring encoded words, so this fold adds no
        // gap to the decoded text.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(text.substr(0, cut)) + "?=";
        text.remove_prefix(cut);
    }
    return out;
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A single pass over the input means the '&' of an entity just written is not escaped again.
    // Bytes of multi-byte characters pass through unchanged.
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string formatDate(std::chrono::system_clock::time_point time) {
    static const std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    // tm_wday counts from Sunday and tm_mon from January, both starting at 0, which fits the
    // arrays; tm_year counts from 1900. Time zero gives "Thu, 01 Jan 1970 00:00:00 +0000".
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return buffer;
}

Mail buildMail(const ShareForm& form, const MailSettings& settings, const MessageStamp& stamp) {
    // "=_" cannot occur in quoted-printable text, so the boundary never meets the content.
    const std::string boundary = "=_lumesca_" + stamp.uniqueId;
    std::string data;
    data += "Date: " + formatDate(stamp.date) + "\r\n";
    data += "From: " + fromHeader(settings) + "\r\n";
    // Both addresses enter the headers as they are, without the encoding that the sender name and
    // subject get, so they must be valid before this call.
    data += "To: <" + form.recipient + ">\r\n";
    data += "Subject: " + encodeHeaderText(settings.subject) + "\r\n";
    data += "Message-ID: <" + stamp.uniqueId + "@" + senderDomain(settings.sender) + ">\r\n";
    data += "MIME-Version: 1.0\r\n";
    data += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n";
    // The first CRLF ends the headers. The sentence stands before the first boundary, where MIME
    // readers skip it and only older ones show it.
    data += "\r\nThis is a multi-part message in MIME format.\r\n";
    // In multipart/alternative the preferred version comes last, so the HTML part has to follow
    // the plain text.
    data += bodyPart(boundary, "text/plain", plainTextBody(form));
    data += bodyPart(boundary, "text/html", htmlBody(form, settings));
    // The extra "--" after the boundary marks the end of the last part.
    data += "--" + boundary + "--\r\n";
    return {settings.sender, form.recipient, data};
}

}  // namespace lumesca::share_server
