#pragma once
#include <QRectF>

#include <string>
#include <vector>

#include "platform/element.h"

namespace lumesca {

enum class AccessKind { Screen, Button, Text, Editable, Picture };

// One thing a person perceives or operates, as a screen reader and the keyboard see it.
struct AccessNode {
    Element* element = nullptr;
    AccessKind kind = AccessKind::Text;
    std::string name;
    std::string description;  // a button's texts beyond its name ("Looks": "Daytime, Glamour and ...")
    int parent = -1;  // index of its grouping in the tree, -1 at the top
    QRectF rect;      // scene units
    bool enabled = true;
    AccessRole role = AccessRole::Auto;
    int shortcut = 0;  // Qt key that presses it
    bool opaque = true;  // shown at full opacity
};

// What is shown, on screen and not transparent below `root`, in reading order (top to
// bottom, then left to right) within each grouping; a grouping comes before its content.
std::vector<AccessNode> readAccessTree(const Element& root);

// The controls Tab visits: enabled buttons and editable texts, in reading order.
std::vector<const AccessNode*> focusOrder(const std::vector<AccessNode>& tree);

// The grouping that is the shown screen: the last one stacked that covers most of the scene.
const AccessNode* shownScreen(const std::vector<AccessNode>& tree);

}  // namespace lumesca
