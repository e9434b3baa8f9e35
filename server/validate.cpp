/*
 * Decides whether addresses, texts, links and whole share forms are acceptable, and derives the
 * key under which an address is counted. The problem functions return a reason to refuse, or
 * nothing when the input passes; the first problem found ends the check. A form goes through the
 * recipient check first and then through the text check for each palette value. Addresses and
 * links share the host name rule with different minimum label counts, and both text checks share
 * one UTF-8 walk. Nothing here keeps state between calls.
 */
#include "server/validate.h"

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <utility>

namespace lumesca::share_server {

namespace {

// Limits in bytes. The total needs its own check: a full local part, the '@' and a full domain
// would make 64 + 1 + 253 = 318.
constexpr std::size_t kMaxAddress = 254;
constexpr std::size_t kMaxLocalPart = 64;
constexpr std::size_t kMaxDomain = 253;
constexpr std::size_t kMaxLabel = 63;

// Compares ASCII ranges directly, so the locale has no say and a negative char does no harm.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Local-part characters: the dot-atom set without '!' and '%', which some relays still read
// as routing, and without the backquote.
bool isLocalChar(char c) {
    return isAlnum(c) || std::string_view(".#$&'*+/=?^_{|}~-").find(c) != std::string_view::npos;
}

bool isLabel(std::string_view label) {
    // The empty check must come first, as front() and back() need at least one character.
    return !label.empty() && label.size() <= kMaxLabel && label.front() != '-' &&
           label.back() != '-' && std::all_of(label.begin(), label.end(), [](char c) {
               return isAlnum(c) || c == '-';
           });
}

}  // namespace

bool isHostName(std::string_view host, std::size_t minLabels) {
    if (host.empty() || host.size() > kMaxDomain) return false;
    std::size_t labels = 0;
    while (true) {
        const std::size_t dot = host.find('.');
        if (!isLabel(host.substr(0, dot))) return false;
        ++labels;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return labels >= minLabels;
}

namespace {

bool isDotAtom(std::string_view local) {
    return !local.empty() && local.front() != '.' && local.back() != '.' &&
           local.find("..") == std::string_view::npos &&
           std::all_of(local.begin(), local.end(), isLocalChar);
}

// The first character that rules an address out at once, described, or nothing.
std::optional<std::string> characterProblem(std::string_view address) {
    for (const char ch : address) {
        // Where char is signed, bytes from 0x80 up would be negative and be reported as control
        // characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return "control character in recipient address";
        if (c == ' ') return "space in recipient address";
        if (c >= 0x80) return "recipient address must be plain ASCII";
        if (std::string_view(",;<>\"()[]\\:`!%").find(ch) != std::string_view::npos) {
            return "recipient must be one plain address";
        }
    }
    return std::nullopt;
}

// Decodes one UTF-8 sequence at the front of text; nothing when it is malformed, overlong,
// a surrogate or past U+10FFFF.
std::optional<std::pair<std::uint32_t, std::size_t>> nextCodePoint(std::string_view text) {
    // Needs a non-empty text; the loop in codePointProblem sees to that.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return std::pair{std::uint32_t{lead}, std::size_t{1}};
    std::size_t length = 0;
    std::uint32_t cp = 0;
    // The smallest code point that needs this length, used to refuse overlong forms: C0 AF decodes
    // to 0x2f, which is below 0x80.
    std::uint32_t minimum = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, cp = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, cp = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte (0x80 to 0xbf) or a lead from 0xf8 up ends here.
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 80 AE goes from 0x2 to 0x80 to 0x202e.
        cp = (cp << 6) | (next & 0x3f);
    }
    if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
    return std::pair{cp, length};
}

// Code points that change how a text is ordered or hide parts of it: the bidirectional
// embeddings, overrides, isolates and marks, zero-width and other invisible characters,
// variation selectors and tags.
bool isDeceptive(std::uint32_t cp) {
    // Both ends of a range are included. U+200D and U+FE0F fall inside, so emoji built with a
    // joiner or a variation selector are refused too.
    constexpr std::pair<std::uint32_t, std::uint32_t> kRanges[] = {
        {0x00ad, 0x00ad}, {0x034f, 0x034f}, {0x061c, 0x061c}, {0x115f, 0x1160}, {0x17b4, 0x17b5},
        {0x180b, 0x180f}, {0x200b, 0x200f}, {0x202a, 0x202e}, {0x2060, 0x206f}, {0x3164, 0x3164},
        {0xfe00, 0xfe0f}, {0xfeff, 0xfeff}, {0xffa0, 0xffa0}, {0xfff0, 0xfffb}, {0x1d173, 0x1d17a},
        {0xe0000, 0xe0fff},
    };
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [cp](const auto& range) { return cp >= range.first && cp <= range.second; });
}

// Takes decoded code points, not bytes: U+0085 is stored as C2 85, and a byte test for C1 would
// also hit parts of ordinary letters. Tab and line feed count as controls.
bool isControl(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

// `problem` for the first code point that is unwanted, or for malformed UTF-8.
std::optional<std::string> codePointProblem(std::string_view text, bool (*unwanted)(std::uint32_t),
                                            const char* problem) {
    // An empty text has no problem. A decoded length is at least 1, so the loop always moves on.
    while (!text.empty()) {
        const auto decoded = nextCodePoint(text);
        if (!decoded) return "not valid UTF-8";
        if (unwanted(decoded->first)) return problem;
        text.remove_prefix(decoded->second);
    }
    return std::nullopt;
}

// Path, parameter, query and fragment characters that need no quoting in an attribute.
bool isLinkTailChar(char c) {
    return isAlnum(c) || std::string_view("-._~!$&()*+,;=:@/?#").find(c) != std::string_view::npos;
}

bool isLinkTail(std::string_view tail) {
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (tail[i] == '%') {
            // Both hex digits must lie inside the tail: "%4" has size 2 and fails at 0 + 2 >= 2,
            // while "%41" passes.
            if (i + 2 >= tail.size() || !isHex(tail[i + 1]) || !isHex(tail[i + 2])) return false;
            i += 2;
        } else if (!isLinkTailChar(tail[i])) {
            return false;
        }
    }
    return true;
}

bool isPort(std::string_view port) {
    // At most five digits, so std::stoi cannot overflow; "99999" gets past this line and fails the
    // range check below.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    return std::stoi(std::string(port)) <= 65535;
}

}  // namespace

// Runs from cheap checks to structural ones, so the reason names the plainest fault. Lengths are
// counted in bytes, which equal characters once characterProblem has let only ASCII through.
std::optional<std::string> recipientProblem(std::string_view address) {
    if (address.empty()) return "missing recipient address";
    if (address.size() > kMaxAddress) return "recipient address too long";
    if (auto problem = characterProblem(address)) return problem;
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) {
        return "recipient address needs exactly one '@'";
    }
    const std::string_view local = address.substr(0, at);
    if (local.size() > kMaxLocalPart) return "recipient local part too long";
    if (!isDotAtom(local)) return "malformed recipient local part";
    // Two labels at least, so "user@localhost" is refused.
    if (!isHostName(address.substr(at + 1), 2)) return "malformed recipient domain";
    return std::nullopt;
}

std::optional<std::string> textProblem(std::string_view text) {
    return codePointProblem(text, isControl, "control character");
}

// Control characters outside the listed ranges pass here; a caller that wants them refused must
// also call textProblem.
std::optional<std::string> deceptiveTextProblem(std::string_view text) {
    return codePointProblem(text, isDeceptive, "bidirectional control or invisible character");
}

std::optional<Rejection> validateShareForm(const ShareForm& form) {
    if (auto problem = recipientProblem(form.recipient)) return Rejection{400, *problem};
    for (const auto& [name, value] : paletteValues(form)) {
        if (auto problem = textProblem(*value)) {
            // The variable's name goes in front, so the answer tells which value was refused.
            return Rejection{400, std::string(name) + ": " + *problem};
        }
    }
    return std::nullopt;
}

bool isPlainLink(std::string_view link) {
    // Without a tail, find_first_of gives npos and the minimum makes the whole link the host.
    // "example.com:8080/a?b=1" splits at 16 into "example.com:8080" and "/a?b=1".
    const std::size_t tailStart = std::min(link.find_first_of("/?#;"), link.size());
    std::string_view host = link.substr(0, tailStart);
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
        if (!isPort(host.substr(colon + 1))) return false;
        host = host.substr(0, colon);
    }
    // One label is enough for a link, unlike for a mail domain. An '@' before the tail fails as a
    // label character, so no user name can precede the host.
    return isHostName(host, 1) && isLinkTail(link.substr(tailStart));
}

std::string recipientKey(std::string_view address) {
    const std::size_t at = address.rfind('@');
    std::string_view local = address.substr(0, at);
    local = local.substr(0, local.find('+'));
    std::string key(local);
    if (at != std::string_view::npos) key += address.substr(at);
    // Lowers only ASCII letters; other bytes stay as they are, whatever the locale.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return key;
}

}  // namespace lumesca::share_server
