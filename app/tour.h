#pragma once
#include <string>

namespace lumesca {

// The built-in tour: a headless script that walks a first run through every screen of
// the app and takes one screenshot per screen, named in order ("01-splash.png").
std::string tourScript(const std::string& outputDir);

}  // namespace lumesca
