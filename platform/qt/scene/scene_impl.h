#pragma once
#include <QGraphicsScene>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/qt/scene/scene_loader.h"
#include "platform/qt/scene/scene_model.h"
#include "platform/qt/scene/scene_rendering.h"
#include "platform/scene.h"
#include "platform/tween_engine.h"

namespace lumesca {

struct SceneImpl {
    std::string file;
    QGraphicsScene graphics;
    TweenEngine tweens;
    std::map<std::string, ElementModel> library;
    // Loaded for the first frame (Scene::Loading::DrawnFirst): the scene file, still to read
    // from, and the containers whose content is still unread.
    std::unique_ptr<SceneFileSteps> steps;
    std::vector<std::pair<Element*, std::function<ContainerContent()>>> unread;
    // What the renderer keeps for the frames, once it has drawn one.
    std::unique_ptr<SceneRendering> rendering;
    std::unique_ptr<QGraphicsItem> base;  // under the root's item
    // Declared last, so the tree goes before the engine and the items' scene.
    std::unique_ptr<Element> root;
    Element* pressed = nullptr;

    // An element going away must not receive the release of an earlier press.
    void forget(const Element& e) {
        if (pressed == &e) pressed = nullptr;
        if (keyboardFocus == &e) keyboardFocus = nullptr;
        if (rendering) rendering->forget(e);
    }
    // The element the keyboard has reached, and whether its ring shows (only after a key:
    // a tap or a click never shows one).
    Element* keyboardFocus = nullptr;
    bool focusRingShown = false;
    Scene::OneTapAway oneTapAway;
    // Told when what a screen reader hears changes without a new frame (a label, a state).
    std::function<void()> onAccessChange;

    // Something drawn changed: the window draws a frame.
    void frameNeeded() { graphics.update(); }
    void accessChanged() const {
        if (onAccessChange) onAccessChange();
    }
    // Focus needs an active scene; without a shown window nothing else activates it.
    void activate();
};

}  // namespace lumesca
