/*
 * Turns name and value pairs into a form body and back. Encoding escapes names and values byte by
 * byte, so the '&' and '=' it adds itself stay unambiguous; decoding therefore splits on those
 * first and unescapes the pieces afterwards. Pair order and repeated names survive both ways.
 */
#include <optional>

#include "platform/http.h"

namespace lumesca {
namespace {

// Spelled out rather than std::isalnum, which depends on the locale.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendEncoded(std::string& out, const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // Unsigned, so the UTF-8 byte 0xE9 shifts to index 14 and gives "%E9"; a signed char could
    // index below the table.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

std::optional<int> hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

// A malformed escape ("%G1", a trailing "%") stays as it stands.
std::string decodeComponent(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
            continue;
        }
        if (c == '%' && i + 2 < text.size()) {
            const auto high = hexValue(text[i + 1]);
            const auto low = hexValue(text[i + 2]);
            if (high && low) {
                out += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string encodeForm(const FormVariables& vars) {
    std::string out;
    for (const auto& [name, value] : vars) {
        // Even an empty name and value leave "=" behind, so the output is empty only before the
        // first pair.
        if (!out.empty()) out += '&';
        appendEncoded(out, name);
        out += '=';
        appendEncoded(out, value);
    }
    return out;
}

FormVariables decodeForm(const std::string& body) {
    FormVariables vars;
    std::size_t start = 0;
    // The last piece moves start to size + 1, which ends the loop; an empty body or a trailing '&'
    // yields an empty piece, which is dropped.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first '=' separates: "a=b=c" gives the name "a" and the value "b=c".
            const std::size_t eq = pair.find('=');
            if (eq == std::string::npos)
                vars.emplace_back(decodeComponent(pair), std::string());
            else
                vars.emplace_back(decodeComponent(pair.substr(0, eq)), decodeComponent(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return vars;
}

}  // namespace lumesca
