#include "platform/qt/render/group_flattening.h"

#include <algorithm>
#include <optional>

#include "platform/qt/scene/container_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/render/fingerprint.h"
#include "platform/qt/render/pixel_item.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

QTransform deviceTransformOf(const ElementImpl& d, const FrameArea& area) { return d.item->sceneTransform() * area.sceneToDevice; }

struct Leaf {
    const ElementImpl* element;
    QTransform toContainer;
    QRectF rect;     // in the container's units
    double opacity;  // within the container
    bool live;       // animated within the container, or an entry
    bool tinting;    // art only a tint tween of its own animates
};

// The drawn leaves of a subtree in stacking order (each above its parent, later siblings
// above earlier ones).
void leavesOf(const ElementImpl& d, const QTransform& toContainer, double opacity, bool animatedAbove,
              const Animated& a, std::vector<Leaf>& out) {
    for (const auto& child : d.children) {
        const ElementImpl& c = child->impl();
        if (!c.visible) continue;
        const QTransform t = placedBy(*c.item, toContainer);
        const double o = opacity * c.item->opacity();
        const bool animated = animatedAbove || a.any.contains(c.self);
        const bool tinting = !animatedAbove && c.art != nullptr && a.tinting.contains(c.self);
        if (c.pixels != nullptr) out.push_back({&c, t, t.mapRect(c.pixels->drawnRect()), o, animated, tinting});
        if (c.entry != nullptr) out.push_back({&c, t, t.mapRect(c.item->boundingRect()), o, true, false});
        leavesOf(c, t, o, animated, a, out);
    }
}

// How far a container slides with its ancestors from now to the end of their tweens, in
// scene units.
double slideOf(const ElementImpl& d, const Animated& a) {
    double dx = 0;
    for (const Element* e = d.self; e != nullptr; e = e->parent()) {
        if (const auto to = a.xTo.find(e); to != a.xTo.end()) dx += to->second - e->x();
    }
    return dx;
}

// Whether the picture can re-tint a tinting leaf in place: art of one colour, blitted
// unscaled.
bool patchable(const Leaf& leaf, const QTransform& toDevice) {
    if (!leaf.tinting) return false;  // entries, with no pixels, among them
    const QTransform device = leaf.toContainer * toDevice;
    PixelItem& pixels = *leaf.element->pixels;
    return !pixels.multiplies() && pixels.devicePixels(device) && pixels.flatColourAt(quantizedScale(device));
}

// What a moving container draws from one picture: its still leaves, and tinting leaves of
// one colour it re-tints in place, unless one would then land above a leaf drawn live
// (animated, or an entry) that it overlaps, or, when the
// container has no opaque base of its own, it multiplies with what lies below. Leaves out
// of view all through the motion (screens off to the side of one that fades, or that a
// slide does not bring in) are left out too: they would only make the picture bigger. With
// `drawn`, the leaves of its present picture are taken instead: the state then tells
// whether that picture still shows what they draw now.
std::optional<GroupContent> contentOf(const ElementImpl& d, const Animated& a, const FrameArea& area,
                                      const ContainerItem* drawn) {
    std::vector<Leaf> leaves;
    leavesOf(d, QTransform(), 1.0, false, a, leaves);
    const QTransform toDevice = deviceTransformOf(d, area);
    std::optional<bool> opaqueBase;
    const auto multiplyHere = [&] {
        if (!opaqueBase) opaqueBase = d.container->hasOpaqueBase(toDevice);
        return *opaqueBase;
    };
    // Where a leaf is now and where the slide leaves it bound all it passes through.
    const double slide = slideOf(d, a) * area.sceneToDevice.m11();
    const auto outOfView = [&](const Leaf& leaf) {
        const QRectF now = toDevice.mapRect(leaf.rect);
        return !(now | now.translated(slide, 0)).intersects(QRectF(area.shown));
    };
    GroupContent content;
    Fingerprint state;
    QRectF bounds;                  // of the picture
    QRectF strip;                   // of a sliding group's still leaves, shown or not, for a new picture
    std::vector<QRectF> liveAbove;  // what is drawn live, so far in stacking order
    for (const Leaf& leaf : leaves) {
        const bool underLive = std::any_of(liveAbove.begin(), liveAbove.end(), [&](const QRectF& r) { return r.intersects(leaf.rect); });
        const bool multiplies = leaf.element->pixels != nullptr && leaf.element->pixels->multiplies();
        bool leftOut, patched;
        if (drawn != nullptr) {
            leftOut = !drawn->draws(leaf.element->pixels);
            patched = drawn->patches(leaf.element->pixels);
        } else {
            patched = !underLive && patchable(leaf, toDevice);
            const bool drawnLive = (leaf.live && !patched) || underLive || (multiplies && !multiplyHere());
            if (slide != 0 && !drawnLive) strip |= leaf.rect;
            leftOut = drawnLive || outOfView(leaf);
        }
        if (leftOut) {
            for (const Element* e = leaf.element->self; e != d.self; e = e->parent()) content.drawnApart.insert(e);
            liveAbove.push_back(leaf.rect);
            state.add(leaf.element);  // which leaves are left out shapes the picture too
            continue;
        }
        content.inPicture.insert(leaf.element->pixels);
        if (patched) content.patched.push_back(leaf.element);
        bounds |= leaf.rect;
        state.add(leaf.element);
        // A re-tinted leaf's colour shows without a new picture.
        state.add(patched ? leaf.element->pixels->shapeRevision() : leaf.element->pixels->revision());
        state.add(static_cast<std::uint64_t>(patched));
        state.add(leaf.opacity);
        for (const double v : {leaf.rect.x(), leaf.rect.y(), leaf.rect.width(), leaf.rect.height()}) state.add(v);
    }
    // A group spread over more than a couple of screens would make a picture too big to
    // hold; it is drawn part by part. So is a sliding strip of more (a carousel): each of
    // its slides brings other parts in, and would make a new picture. A picture of one
    // leaf would only copy its pixels.
    const auto withinTwoScreens = [](const QRectF& r) { return r.width() <= 2 * Scene::width && r.height() <= 2 * Scene::height; };
    const bool fits = withinTwoScreens(bounds) && withinTwoScreens(strip);
    if (content.inPicture.size() < 2 || !fits) return std::nullopt;
    content.state = state.value();
    return content;
}

bool multipliedFromAbove(const Element& e) {
    for (const Element* a = &e; a != nullptr; a = a->parent()) {
        if (a->blend() == Blend::Multiply) return true;
    }
    return false;
}

bool mayBeFlat(const Element& e, const Animated& a) {
    if (e.impl().container == nullptr || !e.shownInScene() || multipliedFromAbove(e)) return false;
    return !a.any.contains(&e) || a.moving.contains(&e);  // else its own tint changes
}

// What a container would draw from one picture, if it can: of the leaves of its present
// picture, with `drawn`.
std::optional<GroupContent> flatContent(const Element& e, const Animated& a, const FrameArea& area,
                                        const ContainerItem* drawn = nullptr) {
    if (!mayBeFlat(e, a)) return std::nullopt;
    return contentOf(e.impl(), a, area, drawn);
}

bool inView(const ElementImpl& d, const FrameArea& area) {
    const auto rect = d.container->devicePixels(deviceTransformOf(d, area));
    return rect && rect->intersects(area.shown);
}

bool underFlattened(const Element& e) {
    for (const Element* p = e.parent(); p != nullptr; p = p->parent()) {
        if (p->impl().container->flattened()) return true;
    }
    return false;
}

}  // namespace

void flattenMovingGroups(SceneImpl& scene, const Animated& a, const FrameArea& area, bool newPictures) {
    auto& flat = scene.flattened;
    // A group may get a new picture before a transition's motion, or when a motion of its
    // own starts later in it (a screen a completion fades in): drawing it part by part
    // through all that motion would cost more than the picture.
    const auto mayFlatten = [&](const Element* e) { return newPictures || !scene.moved.contains(e); };
    std::erase_if(flat, [&](const Element* e) {
        ContainerItem& item = *e->impl().container;
        const std::uint64_t revision = e->impl().contentRevision;
        const bool moving = a.moving.contains(e);
        // A group that came to rest keeps its picture through the frames that follow,
        // until the next transition starts without moving it.
        const bool keep = moving || (!newPictures && inView(e->impl(), area));
        // Between transition starts a picture stays as long as what it draws is unchanged:
        // leaves that stop animating (a tint ending) are drawn by themselves above it.
        // Nothing below changed at all, most often: its leaves need no look then.
        if (!newPictures && keep && revision == item.shownRevision() && mayBeFlat(*e, a)) return false;
        auto content = flatContent(*e, a, area, newPictures ? nullptr : &item);
        if (content && content->state == item.flattenedState() && keep) {
            item.markShown(revision);
            return false;
        }
        if (moving && mayFlatten(e)) {
            // A new picture takes the leaves as they animate now.
            auto fresh = newPictures ? std::move(content) : flatContent(*e, a, area);
            if (fresh) {
                item.flatten(std::move(*fresh));
                return false;
            }
        }
        item.unflatten();
        return true;
    });
    for (const Element* e : a.moving) {
        if (!mayFlatten(e) || std::find(flat.begin(), flat.end(), e) != flat.end()) continue;
        auto content = flatContent(*e, a, area);
        if (!content) continue;
        e->impl().container->flatten(std::move(*content));
        flat.push_back(e);
    }
    // A resting group inside a flattened one is in that one's picture.
    std::erase_if(flat, [&](const Element* f) {
        if (a.moving.contains(f) || !underFlattened(*f)) return false;
        f->impl().container->unflatten();
        return true;
    });
    scene.moved = a.moving;
}

}  // namespace lumesca
