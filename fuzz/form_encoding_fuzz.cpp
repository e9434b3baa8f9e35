// The app's form encoder: decodeForm(encodeForm(vars)) gives vars back, the encoding uses only
// unreserved characters and escapes, and the share server decodes every component to the same
// bytes. Decoding arbitrary text must not fail.
//
// Input: names and values in turn, each ended by a backslash and one more character
// (a doubled backslash is a literal one), e.g. "emailAddress\ a@b.example\ ".
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/http.h"
#include "server/form.h"

namespace {

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Every byte is unreserved, a separator, or the start of a "%XX" escape in upper case.
bool onlyUnreservedAndEscapes(const std::string& body) {
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (isUnreserved(c) || c == '=' || c == '&') continue;
        if (c != '%' || i + 2 >= body.size() || !isHexDigit(body[i + 1]) || !isHexDigit(body[i + 2])) return false;
        i += 2;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lumesca::share_server::decodeComponent;

    // Whatever arrives decodes without failing, and decoding is total on its own output.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    (void)lumesca::decodeForm(raw);

    FuzzedDataProvider input(data, size);
    lumesca::FormVariables vars;
    while (input.remaining_bytes() > 0) {
        std::string name = input.ConsumeRandomLengthString(size);
        std::string value = input.ConsumeRandomLengthString(size);
        vars.emplace_back(std::move(name), std::move(value));
    }

    const std::string body = lumesca::encodeForm(vars);
    FUZZ_CHECK(onlyUnreservedAndEscapes(body), body);
    FUZZ_CHECK(lumesca::decodeForm(body) == vars, body);

    // The server reads each component as the app wrote it.
    std::size_t start = 0;
    for (const auto& [name, value] : vars) {
        const std::size_t eq = body.find('=', start);
        FUZZ_CHECK(eq != std::string::npos, body);
        std::size_t end = body.find('&', eq);
        if (end == std::string::npos) end = body.size();
        const auto decodedName = decodeComponent(std::string_view(body).substr(start, eq - start));
        const auto decodedValue = decodeComponent(std::string_view(body).substr(eq + 1, end - eq - 1));
        FUZZ_CHECK(decodedName && *decodedName == name, body);
        FUZZ_CHECK(decodedValue && *decodedValue == value, body);
        start = end + 1;
    }
    FUZZ_CHECK(start >= body.size(), body);

    // And as a share post: a known variable arrives with its value, unless one is sent twice.
    const auto parsed = lumesca::share_server::parseShareForm(body, {size + 1, vars.size() + 1});
    if (const auto* form = std::get_if<lumesca::share_server::ShareForm>(&parsed)) {
        for (const auto& [name, value] : vars) {
            if (name != lumesca::share_server::kRecipientField) continue;
            const std::size_t first = value.find_first_not_of(' ');
            const std::string trimmed =
                first == std::string::npos ? "" : value.substr(first, value.find_last_not_of(' ') - first + 1);
            FUZZ_CHECK(form->recipient == trimmed, body);
        }
        for (const auto& [name, value] : lumesca::share_server::paletteValues(*form)) {
            std::string sent;
            for (const auto& var : vars) {
                if (var.first == name) sent = var.second;
            }
            FUZZ_CHECK(*value == sent, body);
        }
    }
    return 0;
}
