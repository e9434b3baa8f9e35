#pragma once
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lumesca {

// A named plain value as the headless dump reports it (monostate: no value).
using FieldValue = std::variant<std::monostate, bool, double, std::string, std::vector<bool>>;
using FieldList = std::vector<std::pair<std::string, FieldValue>>;

}  // namespace lumesca
