#pragma once
#include <string>

#include "platform/scene.h"

namespace lumesca {

// For artwork work: renders every screen and page of the scene on its own, as drawn,
// without running the app ("DIR/NN-path.png"). Returns the number of pictures written,
// or -1 when one could not be written.
int renderGallery(Scene& scene, const std::string& dir, double scale);

}  // namespace lumesca
