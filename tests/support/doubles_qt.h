#pragma once
#include <QImage>

#include <string>

#include "platform/scene.h"

namespace lumesca::test {

// Scenes need an application object for fonts, pixmaps and text layout; creates one
// the first time it is called.
void ensureQtApp();

// The scene files and artwork of the platform tests (tests/platform/fixtures/NAME;
// the folder itself for an empty name).
std::string fixture(const std::string& name);

// The whole scene drawn at `scale`, as Scene::renderToFile writes it.
QImage renderScene(const Scene& scene, double scale = 1);

}  // namespace lumesca::test
