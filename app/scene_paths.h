#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/makeup_app_proto.h"

namespace lumesca::scene_paths {

// When the code first reaches an element.
enum class Lookup {
    BeforeSplash,  // bound by initApp before the splash starts
    AtStart,       // bound by initApp with the other screens
    WhenShown,     // looked up by name each time its screen opens
};

// One element the code looks up by name, below the container "app".
struct ScenePath {
    const char* path;
    std::optional<ElementKind> kind;  // none: any kind will do
    Lookup lookup;
    Element* makeupApp_proto::*field;  // where initApp keeps it; none for WhenShown
};

// Every element the code looks up, the bound ones in binding order.
const std::vector<ScenePath>& all();

// The path from the root scene: "app/" + path.
std::string fromRoot(std::string_view path);

}  // namespace lumesca::scene_paths
