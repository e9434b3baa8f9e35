#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumesca::share_server {

// One palette slot as the app posts it: four variables named after the slot's stem.
struct SlotFields {
    const char* displayName;
    const char* color;
    const char* product;
    const char* description;
    const char* link;
};

// The nine slots in the order the mail lists them, under the app's variable names.
inline constexpr std::size_t kSlotCount = 9;
extern const std::array<SlotFields, kSlotCount> kSlots;
inline constexpr const char* kRecipientField = "emailAddress";

struct SlotValues {
    std::string color;
    std::string product;
    std::string description;
    std::string link;
};

// The decoded share post; variables the app did not send stay empty.
struct ShareForm {
    std::string recipient;
    std::array<SlotValues, kSlotCount> slots;
};

struct NamedValue {
    std::string_view name;
    const std::string* value;
};

// The 36 palette values under their variable names, slot by slot.
std::vector<NamedValue> paletteValues(const ShareForm& form);

struct FormLimits {
    std::size_t maxFieldBytes = 2048;
    std::size_t maxVariables = 64;
};

// Why a request was refused, with the HTTP status that says so.
struct Rejection {
    int status;
    std::string reason;
};

// Decodes one application/x-www-form-urlencoded component: '+' is a space, %XX a byte.
// Returns nothing when a '%' is not followed by two hex digits.
std::optional<std::string> decodeComponent(std::string_view encoded);

// Parses the share post. Unknown variables are ignored; a known one sent twice, a malformed
// escape or an oversized value refuses the whole body. Spaces around the address are dropped.
using FormResult = std::variant<ShareForm, Rejection>;
FormResult parseShareForm(std::string_view body, const FormLimits& limits);

}  // namespace lumesca::share_server
