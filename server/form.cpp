/*
 * Turns a URL-encoded post body into a ShareForm, or into a Rejection at the first pair that
 * breaks a rule. A static table built from kSlots ties each variable name to the recipient or to a
 * member of one slot. The parser splits the body into pairs, decodes both halves, finds the name
 * in the table and moves the value to the place the entry points at. paletteValues walks the same
 * table to list the slot values, so both directions share one set of names.
 */
#include "server/form.h"

#include <bitset>
#include <utility>

namespace lumesca::share_server {

// The position in this array is also the index into ShareForm::slots, so reordering the entries
// changes where values are stored and listed.
const std::array<SlotFields, kSlotCount> kSlots{{
    {"Foundation", "Foundation_Color", "Foundation_Product", "Foundation_Description",
     "Foundation_Product_Link"},
    // The app posts the Eye Lid slot as "Eye_Shadow" and Cheeks as "Blush".
    {"Eye Lid", "Eye_Shadow_Color", "Eye_Shadow_Product", "Eye_Shadow_Description",
     "Eye_Shadow_Product_Link"},
    {"Eye Crease", "Eye_Crease_Color", "Eye_Crease_Product", "Eye_Crease_Description",
     "Eye_Crease_Product_Link"},
    {"Eye Liner", "Eye_Liner_Color", "Eye_Liner_Product", "Eye_Liner_Description",
     "Eye_Liner_Product_Link"},
    {"Mascara", "Mascara_Color", "Mascara_Product", "Mascara_Description", "Mascara_Product_Link"},
    {"Cheeks", "Blush_Color", "Blush_Product", "Blush_Description", "Blush_Product_Link"},
    {"Lip Liner", "Lip_Liner_Color", "Lip_Liner_Product", "Lip_Liner_Description",
     "Lip_Liner_Product_Link"},
    {"Lip Gloss", "Lip_Gloss_Color", "Lip_Gloss_Product", "Lip_Gloss_Description",
     "Lip_Gloss_Product_Link"},
    // The lipstick link alone lacks "_Product".
    {"Lipstick", "Lipstick_Color", "Lipstick_Product", "Lipstick_Description", "Lipstick_Link"},
}};

namespace {

// One recipient plus four variables for each of nine slots: 1 + 4 * 9 = 37.
constexpr std::size_t kFieldCount = 1 + 4 * kSlotCount;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where each of the 37 variables lands: the recipient, or a member of one slot.
struct FieldRef {
    std::string_view name;
    std::size_t slot;  // kSlotCount for the recipient
    // Null for the recipient, so slot must be checked before this is dereferenced, as fieldOf and
    // paletteValues do.
    std::string SlotValues::*member;
};

const std::array<FieldRef, kFieldCount>& fieldTable() {
    // Built once, on the first call. Slot s starts at index 1 + 4 * s, so the product of slot 2 is
    // entry 10.
    static const std::array<FieldRef, kFieldCount> table = [] {
        std::array<FieldRef, kFieldCount> refs{};
        refs[0] = {kRecipientField, kSlotCount, nullptr};
        std::size_t i = 1;
        for (std::size_t s = 0; s < kSlotCount; ++s) {
            refs[i++] = {kSlots[s].color, s, &SlotValues::color};
            refs[i++] = {kSlots[s].product, s, &SlotValues::product};
            refs[i++] = {kSlots[s].description, s, &SlotValues::description};
            refs[i++] = {kSlots[s].link, s, &SlotValues::link};
        }
        return refs;
    }();
    return table;
}

std::optional<std::size_t> fieldIndex(std::string_view name) {
    const auto& table = fieldTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The match is exact and case-sensitive.
        if (table[i].name == name) return i;
    }
    return std::nullopt;
}

// Phone keyboards leave a space after a completed address; spaces around it are not part of
// it. Anything else stays for validation to judge.
std::string trimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // For "  a@b " the first non-space is at 2 and the last at 4, so 3 characters are kept.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string& fieldOf(ShareForm& form, const FieldRef& ref) {
    return ref.slot == kSlotCount ? form.recipient : form.slots[ref.slot].*ref.member;
}

}  // namespace

std::optional<std::string> decodeComponent(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else {
            // Both digits must lie inside the text: "%4" is refused, while "%41" gives 4 * 16 + 1
            // = 65, the letter A.
            if (i + 2 >= encoded.size()) return std::nullopt;
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step then passes the '%'.
            i += 2;
        }
    }
    return out;
}

std::vector<NamedValue> paletteValues(const ShareForm& form) {
    std::vector<NamedValue> values;
    values.reserve(kFieldCount - 1);
    for (const FieldRef& ref : fieldTable()) {
        // The pointers lead into form, so the result is usable only while that form lives and
        // stays in place.
        if (ref.slot != kSlotCount) values.push_back({ref.name, &(form.slots[ref.slot].*ref.member)});
    }
    return values;
}

FormResult parseShareForm(std::string_view body, const FormLimits& limits) {
    ShareForm form;
    std::bitset<kFieldCount> seen;
    std::size_t variables = 0;
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        // The body is shortened before any continue below, so each round makes progress; without
        // another '&' it becomes empty and the loop ends.
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2", are skipped and do not count towards the limit.
        if (pair.empty()) continue;
        // Unknown variables count too. With the default limit the 64th pair passes and the 65th is
        // refused.
        if (++variables > limits.maxVariables) return Rejection{400, "too many form variables"};

        const std::size_t eq = pair.find('=');
        const auto name = decodeComponent(pair.substr(0, eq));
        // Only the first '=' separates, so "a=b=c" has the value "b=c"; a pair without '=' has an
        // empty value.
        auto value = decodeComponent(eq == std::string_view::npos ? std::string_view{}
                                                                        : pair.substr(eq + 1));
        if (!name || !value) return Rejection{400, "malformed percent-encoding"};

        // The lookup uses the decoded name, so an escaped spelling of a known name still matches
        // it and cannot get past the duplicate check.
        const auto index = fieldIndex(*name);
        if (!index) continue;
        // A separate bit is needed because an empty stored value does not show whether the
        // variable was sent.
        if (seen.test(*index)) return Rejection{400, "variable sent twice: " + *name};
        // The limit applies to decoded bytes, so "%41" counts as one.
        if (value->size() > limits.maxFieldBytes) return Rejection{413, "value too long: " + *name};
        seen.set(*index);
        fieldOf(form, fieldTable()[*index]) = std::move(*value);
    }
    // Trimming comes after the length check, so surrounding spaces count towards the recipient's
    // limit.
    form.recipient = trimSpaces(form.recipient);
    return form;
}

}  // namespace lumesca::share_server
