#pragma once

namespace lumesca {

class Element;

// What a renderer keeps for a scene's frames (render/), held by the scene, which tells it
// of elements going away. The scene knows no more of it.
class SceneRendering {
public:
    virtual ~SceneRendering() = default;
    virtual void forget(const Element& e) = 0;
};

}  // namespace lumesca
