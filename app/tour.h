#pragma once
#include <string>

namespace lumesca {

// The built-in tour: a headless script that walks a first run through every screen of
// the app and takes one screenshot per screen, named in order ("01-splash.png"). With a
// photo, the palette is also shown on it; without, the face model is never loaded.
std::string tourScript(const std::string& outputDir, const std::string& photo = {});

// The portrait the tour uses by default, where it is installed (scikit-image's sample data).
constexpr const char* kTourPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

}  // namespace lumesca
