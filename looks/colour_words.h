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

// A named colour with its words: "Berry Crush, a deep berry red"; either part alone where
// the other is missing.
std::string colourPhrase(std::string_view name, std::string_view value);

}  // namespace lumesca::looks
