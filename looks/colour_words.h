#pragma once
#include <string>
#include <string_view>

namespace lumesca::looks {

// A colour said in plain words, for a person who cannot see the swatch: its lightness
// (light, medium, deep), its strength where it stands out (soft, bright) and its family
// (rose, coral, plum, taupe, brown, nude, berry red, ...), read from CIELAB lightness,
// chroma and hue angle. "0x9c3355" is "a deep berry red". Empty for a value that is no
// "0xrrggbb" or "#rrggbb".
std::string colourWords(std::string_view value);

}  // namespace lumesca::looks
