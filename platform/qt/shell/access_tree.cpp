#include "platform/qt/shell/access_tree.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/qt/scene/element_impl.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

// Below this opacity a thing is gone for the eye, and so for the reader.
constexpr double kShownAlpha = 0.02;
// A screen this opaque hides what lies under it.
constexpr double kOpaqueAlpha = 0.98;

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

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The texts inside a button but those its name says already ("BACK" in "Back"), in the
// scene's order.
std::string textsWithin(const Element& e, const std::string& except = {}) {
    std::string out;
    for (const auto& child : e.children()) {
        if (!child->visible()) continue;
        std::string part = child->kind() == ElementKind::Text ? child->text() : textsWithin(*child, except);
        if (part.empty() || (!except.empty() && lowered(except).find(lowered(part)) != std::string::npos)) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::string descriptionOf(const Element& e, AccessKind kind, const std::string& name) {
    if (kind != AccessKind::Button || e.label().empty()) return {};
    return textsWithin(e, name);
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
        std::string name = nameOf(e, kind);
        std::string description = descriptionOf(e, kind, name);
        nodes.push_back(AccessNode{const_cast<Element*>(&e), kind, std::move(name), std::move(description), parent, rect,
                                   e.enabled(), e.accessRole(), e.impl().shortcut, alpha >= kOpaqueAlpha});
        if (kind != AccessKind::Screen) return;  // a control or a picture is said whole
        for (const auto& child : e.children()) visit(*child, alpha, index);
    }
};

// Reading order: rows from the top, each left to right. An item is in the row it overlaps
// by half its height or the row's (a title beside two taller buttons).
void sortForReading(const std::vector<AccessNode>& all, std::vector<int>& kids) {
    std::stable_sort(kids.begin(), kids.end(), [&](int a, int b) { return all[a].rect.center().y() < all[b].rect.center().y(); });
    std::vector<std::pair<int, int>> rowed;  // (row, child)
    int row = -1;
    double top = 0, bottom = 0;  // the row's extent
    for (int k : kids) {
        const QRectF& r = all[k].rect;
        const double overlap = std::min(bottom, r.bottom()) - std::max(top, r.top());
        if (row < 0 || overlap < 0.5 * std::min(r.height(), bottom - top)) {
            ++row;
            top = r.top();
            bottom = r.bottom();
        }
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
        rowed.emplace_back(row, k);
    }
    // The top bar over a screen reads first: at the same place, the smaller grouping leads.
    std::stable_sort(rowed.begin(), rowed.end(), [&](const auto& a, const auto& b) {
        const QRectF& ra = all[a.second].rect;
        const QRectF& rb = all[b.second].rect;
        if (a.first != b.first) return a.first < b.first;
        if (ra.left() != rb.left()) return ra.left() < rb.left();
        return ra.height() < rb.height();
    });
    for (std::size_t i = 0; i < kids.size(); ++i) kids[i] = rowed[i].second;
}

// Children of `parent` in reading order, each followed by its own content.
void readInOrder(const std::vector<AccessNode>& all, int parent, std::vector<AccessNode>& out, int outParent) {
    std::vector<int> kids;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        if (all[i].parent == parent) kids.push_back(i);
    }
    sortForReading(all, kids);
    for (int k : kids) {
        AccessNode node = all[k];
        node.parent = outParent;
        out.push_back(std::move(node));
        readInOrder(all, k, out, static_cast<int>(out.size()) - 1);
    }
}

// A screen is drawn over an opaque background: what lies under one stacked above it, but
// for its own groupings, is out of sight (the launch backdrop under the app).
void dropCovered(std::vector<AccessNode>& nodes) {
    std::vector<bool> covered(nodes.size(), false);
    const auto isAncestor = [&](int a, int of) {
        for (int p = nodes[of].parent; p >= 0; p = nodes[p].parent) {
            if (p == a) return true;
        }
        return false;
    };
    for (int s = 0; s < static_cast<int>(nodes.size()); ++s) {
        if (nodes[s].kind != AccessKind::Screen || !nodes[s].opaque) continue;
        const QRectF cover = nodes[s].rect & kSceneRect;
        for (int j = 0; j < s; ++j) {
            if (!isAncestor(j, s) && cover.contains(nodes[j].rect & kSceneRect)) covered[j] = true;
        }
    }
    std::vector<int> renumbered(nodes.size(), -1);
    std::vector<AccessNode> kept;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const int parent = nodes[i].parent;
        if (covered[i] || (parent >= 0 && renumbered[parent] < 0)) continue;
        renumbered[i] = static_cast<int>(kept.size());
        kept.push_back(nodes[i]);
        kept.back().parent = parent < 0 ? -1 : renumbered[parent];
    }
    nodes = std::move(kept);
}

}  // namespace

std::vector<AccessNode> readAccessTree(const Element& root) {
    Walk walk;
    walk.visit(root, 1, -1);
    dropCovered(walk.nodes);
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
