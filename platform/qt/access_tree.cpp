#include "platform/qt/access_tree.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/element_impl.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

// Below this opacity a thing is gone for the eye, and so for the reader.
constexpr double kShownAlpha = 0.02;
// Items whose tops lie within this many units read as one row, left to right.
constexpr double kRowUnits = 16;

const QRectF kSceneRect(0, 0, Scene::width, Scene::height);

AccessKind kindOf(const Element& e) {
    if (e.accessRole() == AccessRole::Screen) return AccessKind::Screen;
    if (e.accessRole() == AccessRole::Picture) return AccessKind::Picture;
    if (e.kind() == ElementKind::Entry) return AccessKind::Editable;
    if (e.tapHandlerCount() > 0) return AccessKind::Button;
    return AccessKind::Text;
}

bool perceived(const Element& e) {
    if (e.accessRole() != AccessRole::Auto) return true;
    return e.kind() == ElementKind::Entry || e.tapHandlerCount() > 0 || (e.kind() == ElementKind::Text && !e.text().empty());
}

// The texts inside a button without a label, for a scene still being written.
std::string textsWithin(const Element& e) {
    std::string out;
    for (const auto& child : e.children()) {
        if (!child->visible()) continue;
        std::string part = child->kind() == ElementKind::Text ? child->text() : textsWithin(*child);
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::string nameOf(const Element& e, AccessKind kind) {
    if (!e.label().empty()) return e.label();
    if (kind == AccessKind::Button) return textsWithin(e);
    if (kind == AccessKind::Text) return e.text();
    return {};
}

class Walk {
public:
    std::vector<AccessNode> nodes;

    void visit(const Element& e, double alpha, int parent) {
        if (!e.visible() || e.accessRole() == AccessRole::Hidden) return;
        alpha *= e.alpha();
        if (alpha < kShownAlpha) return;
        if (!perceived(e)) {
            for (const auto& child : e.children()) visit(*child, alpha, parent);
            return;
        }
        const QRectF rect = e.impl().drawnSceneRect();
        if (!rect.intersects(kSceneRect)) return;
        const AccessKind kind = kindOf(e);
        const int index = static_cast<int>(nodes.size());
        nodes.push_back(AccessNode{const_cast<Element*>(&e), kind, nameOf(e, kind), parent, rect, e.enabled(),
                                   e.accessRole(), e.impl().shortcut});
        if (kind != AccessKind::Screen) return;  // a control or a picture is said whole
        for (const auto& child : e.children()) visit(*child, alpha, index);
    }
};

double rowOf(const QRectF& r) { return std::floor(r.top() / kRowUnits); }

// Children of `parent` in reading order, each followed by its own content.
void readInOrder(const std::vector<AccessNode>& all, int parent, std::vector<AccessNode>& out, int outParent) {
    std::vector<int> kids;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        if (all[i].parent == parent) kids.push_back(i);
    }
    // The top bar over a screen reads first: at the same place, the smaller grouping leads.
    std::stable_sort(kids.begin(), kids.end(), [&](int a, int b) {
        const QRectF& ra = all[a].rect;
        const QRectF& rb = all[b].rect;
        if (rowOf(ra) != rowOf(rb)) return rowOf(ra) < rowOf(rb);
        if (ra.left() != rb.left()) return ra.left() < rb.left();
        return ra.height() < rb.height();
    });
    for (int k : kids) {
        AccessNode node = all[k];
        node.parent = outParent;
        out.push_back(std::move(node));
        readInOrder(all, k, out, static_cast<int>(out.size()) - 1);
    }
}

}  // namespace

std::vector<AccessNode> readAccessTree(const Element& root) {
    Walk walk;
    walk.visit(root, 1, -1);
    std::vector<AccessNode> ordered;
    ordered.reserve(walk.nodes.size());
    readInOrder(walk.nodes, -1, ordered, -1);
    return ordered;
}

std::vector<const AccessNode*> focusOrder(const std::vector<AccessNode>& tree) {
    std::vector<const AccessNode*> out;
    for (const AccessNode& n : tree) {
        if ((n.kind == AccessKind::Button || n.kind == AccessKind::Editable) && n.enabled) out.push_back(&n);
    }
    return out;
}

const AccessNode* shownScreen(const std::vector<AccessNode>& tree) {
    const double half = Scene::width * Scene::height / 2;
    const AccessNode* shown = nullptr;
    for (const AccessNode& n : tree) {
        const QRectF on = n.rect & kSceneRect;
        if (n.kind == AccessKind::Screen && on.width() * on.height() >= half) shown = &n;
    }
    return shown;
}

}  // namespace lumesca
