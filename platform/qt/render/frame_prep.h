#pragma once
#include <QPainter>
#include <QTransform>

#include "platform/element.h"

namespace lumesca {

// Readies the first frame of a transition through `sceneToDevice`, before its motion
// starts: groups moving as a whole are drawn from one picture, still parts from cached
// layers, parts under opaque ones are left out, and the art and texts within a screen's
// path of the motion are rendered ahead (what a slide is about to bring in). The frames
// of the transition then mostly blit.
void prepareTransition(const Element& root, const QTransform& sceneToDevice);

// Plans and draws a frame of the tree under `root`; `painter` is set up for scene units.
// It uses the pictures readied before, and renders only art and texts it lacks.
void drawFrame(const Element& root, QPainter* painter);

}  // namespace lumesca
