#pragma once
#include "platform/qt/render/frame_area.h"

namespace lumesca {

struct SceneImpl;

// A container that moves as a whole is drawn from one picture of what does not change
// within it from then on, until that changes, or it is hidden, or it rests out of view
// or through the start of a transition that does not move it.
// New pictures are made when `newPictures` (before a transition's motion starts), and for a
// group that starts moving after the last frame planned.
void flattenMovingGroups(SceneImpl& scene, const Animated& a, const FrameArea& area, bool newPictures);

}  // namespace lumesca
