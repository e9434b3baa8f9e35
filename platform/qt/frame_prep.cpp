#include "platform/qt/frame_prep.h"

#include <QRegion>
#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_set>

#include "platform/qt/container_item.h"
#include "platform/qt/element_impl.h"
#include "platform/qt/pixel_item.h"
#include "platform/qt/scene_impl.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

struct Animated {
    std::unordered_set<const Element*> moving;  // by position or transparency
    std::unordered_set<const Element*> any;
};

Animated animatedIn(const TweenEngine& engine) {
    Animated a;
    for (const auto& [target, property] : engine.tweenedTargets()) {
        const auto* e = dynamic_cast<const Element*>(target);
        a.any.insert(e);
        if (property != TweenProperty::Tint) a.moving.insert(e);
    }
    for (const FrameTarget* target : engine.frameTargets()) a.any.insert(dynamic_cast<const Element*>(target));
    return a;
}

void mix(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 0x100000001b3ULL; }
void mix(std::uint64_t& h, double v) { mix(h, std::bit_cast<std::uint64_t>(v)); }

struct Still {
    std::uint64_t state = 0xcbf29ce484222325ULL;  // fingerprints all that shows in the picture
    bool multiplies = false;                      // with what lies below it
};

// The subtree's still state, or nothing when it cannot be drawn from one picture because
// part of it animates or takes typing.
std::optional<Still> stillState(const ElementImpl& d, const Animated& a, Still s = {}) {
    std::uint64_t& h = s.state;
    for (const auto& child : d.children) {
        const ElementImpl& c = child->impl();
        if (a.any.contains(c.self) || c.entry != nullptr) return std::nullopt;
        s.multiplies = s.multiplies || c.blend == Blend::Multiply;
        mix(h, reinterpret_cast<std::uintptr_t>(c.self));
        mix(h, static_cast<std::uint64_t>(c.visible));
        if (!c.visible) continue;
        mix(h, c.item->x());
        mix(h, c.item->y());
        mix(h, c.item->opacity());
        if (c.pixels != nullptr) mix(h, c.pixels->revision());
        const auto inner = stillState(c, a, s);
        if (!inner) return std::nullopt;
        s = *inner;
    }
    return s;
}

bool multipliedFromAbove(const Element& e) {
    for (const Element* a = &e; a != nullptr; a = a->parent()) {
        if (a->blend() == Blend::Multiply) return true;
    }
    return false;
}

struct FrameArea {
    QTransform sceneToDevice;
    QRect shown;  // the device pixels drawn
    QRect reach;  // and a screen around them, where slides start
};

QTransform deviceTransformOf(const ElementImpl& d, const FrameArea& area) { return d.item->sceneTransform() * area.sceneToDevice; }

// The state a container would be drawn from one picture in, if it can be.
std::optional<std::uint64_t> flatState(const Element& e, const Animated& a, const FrameArea& area) {
    const ElementImpl& d = e.impl();
    if (d.container == nullptr || !e.shownInScene() || multipliedFromAbove(e)) return std::nullopt;
    if (a.any.contains(&e) && !a.moving.contains(&e)) return std::nullopt;  // its own tint changes
    const auto still = stillState(d, a);
    if (!still || (still->multiplies && !d.container->hasOpaqueBase(deviceTransformOf(d, area)))) return std::nullopt;
    return still->state;
}

bool inView(const ElementImpl& d, const FrameArea& area) {
    const auto rect = d.container->devicePixels(deviceTransformOf(d, area));
    return rect && rect->intersects(area.shown);
}

bool inside(const Element& e, const Element& ancestor) {
    for (const Element* p = e.parent(); p != nullptr; p = p->parent()) {
        if (p == &ancestor) return true;
    }
    return false;
}

// A container that moves as a whole, with nothing inside it changing, is drawn from one
// picture from then on, until something inside changes while it rests, or it rests out
// of view, or it is hidden.
void flattenMovingGroups(SceneImpl& scene, const Animated& a, const FrameArea& area) {
    auto& flat = scene.flattened;
    std::erase_if(flat, [&](const Element* e) {
        const auto state = flatState(*e, a, area);
        ContainerItem& item = *e->impl().container;
        const bool moving = a.moving.contains(e);
        if (state && *state == item.flattenedState() && (moving || inView(e->impl(), area))) return false;
        if (state && moving) {
            item.flatten(*state);
            return false;
        }
        item.unflatten();
        return true;
    });
    for (const Element* e : a.moving) {
        if (std::find(flat.begin(), flat.end(), e) != flat.end()) continue;
        const auto state = flatState(*e, a, area);
        if (!state) continue;
        std::erase_if(flat, [&](const Element* f) {
            if (!inside(*f, *e)) return false;
            f->impl().container->unflatten();
            return true;
        });
        e->impl().container->flatten(*state);
        flat.push_back(e);
    }
}

PixelItem* drawnFromPixels(const ElementImpl& d) {
    if (d.container != nullptr) return d.container->flattened() ? d.container : nullptr;
    return d.pixels;
}

// From the top of the stacking order down: children lie above their parent, later
// siblings above earlier ones. `opaque` collects the device pixels painted over so far.
void visit(const Element& e, const FrameArea& area, QRegion& opaque) {
    const ElementImpl& d = e.impl();
    if (!d.visible) return;
    PixelItem* pixels = drawnFromPixels(d);
    if (d.container == nullptr || pixels == nullptr) {
        for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) visit(**it, area, opaque);
    }
    if (pixels == nullptr) return;

    const QTransform device = deviceTransformOf(d, area);
    const auto rect = pixels->devicePixels(device);
    // Only what lands on the device needs covering.
    const bool covered = rect && (QRegion(*rect & area.shown) - opaque).isEmpty();
    pixels->setCovered(covered);
    if (!rect || covered || !rect->intersects(area.reach)) return;
    pixels->prepare(device);
    if (pixels->paintsOpaque(device)) opaque += *rect;
}

}  // namespace

void prepareFrame(const Element& root, const QTransform& sceneToDevice) {
    const QRectF view(0, 0, Scene::width, Scene::height);
    const QRectF reach = view.adjusted(-view.width(), -view.height(), view.width(), view.height());
    const FrameArea area{sceneToDevice, sceneToDevice.mapRect(view).toAlignedRect(),
                         sceneToDevice.mapRect(reach).toAlignedRect()};
    flattenMovingGroups(root.scene().impl(), animatedIn(root.scene().tweens()), area);
    QRegion opaque;
    visit(root, area, opaque);
}

}  // namespace lumesca
