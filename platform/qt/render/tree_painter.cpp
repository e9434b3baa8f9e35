#include "platform/qt/render/tree_painter.h"

#include <QGraphicsScene>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "platform/qt/render/frame_area.h"
#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/container_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/element_paint.h"
#include "platform/qt/scene/entry_item.h"
#include "platform/qt/scene/pixel_item.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/qt/scene/text_item.h"

namespace lumesca {

namespace {

// Pictures of more than this many frames' pixels (a carousel's whole strip) are not kept:
// their parts are drawn by themselves.
constexpr double kMostFramesPictured = 2;

// The items around what takes typing: composed live, never from a picture.
std::unordered_set<const QGraphicsItem*> aroundFocus(const Element& root) {
    std::unordered_set<const QGraphicsItem*> around;
    const QGraphicsScene* graphics = root.impl().item->scene();
    for (const QGraphicsItem* i = graphics != nullptr ? graphics->focusItem() : nullptr; i != nullptr; i = i->parentItem()) {
        around.insert(i);
    }
    return around;
}

// The elements with something animated below them.
std::unordered_set<const Element*> holdingAnimated(const Animated& animated) {
    std::unordered_set<const Element*> holding;
    for (const Element* e : animated.any) {
        for (const Element* up = e->parent(); up != nullptr && holding.insert(up).second; up = up->parent()) {
        }
    }
    return holding;
}

// At a whole device scale every element's origin lands on a whole device pixel, its
// children placed from there: a group moves as one, its parts never a pixel apart from one
// frame to the next, as its kept picture draws them. At other scales (a window fitted to
// the display) rounding at every level would add up to pixels; there only leaves round.
QTransform placedOnPixels(const QGraphicsItem& item, const QTransform& parentTo) {
    const QTransform t = placedBy(item, parentTo);
    if (t.m11() != std::round(t.m11()) || t.m22() != std::round(t.m22())) return t;
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), PixelItem::wholePixel(t.dx()), PixelItem::wholePixel(t.dy()));
}

}  // namespace

struct TreePainter::Walk {
    QPainter& painter;
    double scale;
    QRect frame;           // the device pixels drawn on
    QTransform toPainter;  // device pixels to the painter's world
    const Animated& animated;
    const std::unordered_set<const Element*>& holding;
    const std::unordered_set<const QGraphicsItem*>& focus;
    double travel[2] = {0, 0};  // how far left and right the motions take the element, in device pixels

    Walk with(QPainter& p, QRect f, QTransform t) const {
        return {p, scale, f, t, animated, holding, focus, {travel[0], travel[1]}};
    }
    // Moved or faded as a whole, with nothing inside it animated or typed into.
    bool pictured(const ElementImpl& d) const {
        return animated.moving.contains(d.self) && !holding.contains(d.self) && !focus.contains(d.item.get());
    }
};

// One thing a frame draws, in stacking order: a leaf or a kept picture.
struct TreePainter::Draw {
    const ElementImpl* element;
    QTransform toDevice;
    QRect rect;  // the device pixels it may paint
    double opacity = 1;
    bool opaque = false;
    const Picture* picture = nullptr;
};

void TreePainter::collectChildren(const Walk& walk, const ElementImpl& d, const QTransform& toDevice, double opacity,
                                  std::vector<Draw>& draws) {
    for (const auto& child : d.children) collect(walk, child->impl(), toDevice, opacity, draws);
}

// The subtree drawn into pixels of its own covering `within` of `toPicture`'s device.
QImage TreePainter::compose(const Walk& walk, const ElementImpl& d, const QTransform& toPicture, const QRect& within) {
    QImage pixels(within.size(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter p(&pixels);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    Walk inner = walk.with(p, QRect(QPoint(0, 0), within.size()), QTransform());
    std::vector<Draw> draws;
    collectChildren(inner, d, toPicture * QTransform::fromTranslate(-within.left(), -within.top()), 1, draws);
    drawAll(inner, draws);
    return pixels;
}

// A kept picture of the container's subtree, up to date, or none where it is not kept or
// would not show in the frame through `toDevice` (its origin on a whole pixel), nor on the
// way of the motions above it.
const TreePainter::Picture* TreePainter::pictureOf(const Walk& walk, const ElementImpl& d, const QTransform& toDevice) {
    if (!walk.pictured(d)) return nullptr;
    const QTransform toPicture = QTransform::fromScale(walk.scale, walk.scale);
    const QRect bounds = toPicture.mapRect(d.subtreeBounds()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (bounds.isEmpty() || 1.0 * bounds.width() * bounds.height() > kMostFramesPictured * walk.frame.width() * walk.frame.height()) {
        return nullptr;
    }
    // Without the margin for rounding: a screen slid out to the left edge shows nothing.
    const QRectF reach = QRectF(bounds.adjusted(1, 1, -1, -1).translated(PixelItem::wholePixel(toDevice.map(QPointF()))))
                             .adjusted(walk.travel[0], 0, walk.travel[1], 0);
    if (!reach.intersects(walk.frame)) return nullptr;
    used_[&d] = true;
    Picture& picture = pictures_[&d];
    if (picture.revision != d.contentRevision || picture.scale != walk.scale || picture.pixels.isNull()) {
        picture.pixels = QImage();  // gone before its successor is made, not after
        // Copied, not blended, where it covers all of itself.
        picture = {d.contentRevision, walk.scale, bounds.topLeft(), withOpaqueFormat(compose(walk, d, toPicture, bounds))};
    }
    return &picture;
}

// Opacity multiplies down the tree to the leaves, which are drawn at the product, each over
// what lies below it, as Graphics View composes them: a group at full opacity alone is
// drawn from a picture of its parts.
void TreePainter::collect(const Walk& walk, const ElementImpl& d, const QTransform& toParent, double opacity,
                          std::vector<Draw>& draws) {
    opacity *= d.item->opacity();
    if (!d.visible || opacity <= 0) return;
    const QTransform toDevice = placedOnPixels(*d.item, toParent);
    if (d.kind == ElementKind::Container) {
        const Picture* kept = opacity >= 1 ? pictureOf(walk, d, toDevice) : nullptr;
        if (kept == nullptr) {
            collectChildren(walk, d, toDevice, opacity, draws);
        } else if (const QRect rect(PixelItem::wholePixel(toDevice.map(QPointF())) + kept->offset, kept->pixels.size());
                   rect.intersects(walk.frame)) {
            draws.push_back({&d, toDevice, rect, 1, !kept->pixels.hasAlphaChannel(), kept});
        }
        return;
    }
    if (d.entry != nullptr) {
        const QRect rect = toDevice.mapRect(d.entry->boundingRect()).toAlignedRect();
        if (rect.intersects(walk.frame)) draws.push_back({&d, toDevice, rect, opacity});
    } else if (d.pixels != nullptr && !d.pixels->drawnRect().isEmpty()) {
        const QRect rect(PixelItem::wholePixel(toDevice.map(d.pixels->drawnRect().topLeft())), PixelItem::pixelSize(d.pixels->drawnRect(), walk.scale));
        if (rect.intersects(walk.frame)) draws.push_back({&d, toDevice, rect, opacity, opacity >= 1 && d.pixels->paintsOpaque(toDevice)});
    }
}

// What opaque draws above cover wholly is left out.
void TreePainter::drawAll(const Walk& walk, const std::vector<Draw>& draws) {
    QRegion covered;
    std::vector<const Draw*> shown;
    for (auto it = draws.rbegin(); it != draws.rend(); ++it) {
        if (covered.contains(it->rect) && QRegion(it->rect).subtracted(covered).isEmpty()) continue;
        shown.push_back(&*it);
        if (it->opaque) covered += it->rect & walk.frame;
    }
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) draw(walk, **it);
}

void TreePainter::draw(const Walk& walk, const Draw& item) {
    const ElementImpl& d = *item.element;
    if (item.picture == nullptr) held_.insert(&d);
    walk.painter.setOpacity(item.opacity);
    if (item.picture != nullptr) {
        walk.painter.drawImage(item.rect.topLeft(), item.picture->pixels);
    } else if (d.entry != nullptr) {
        walk.painter.save();
        walk.painter.setWorldTransform(item.toDevice * walk.toPainter);
        d.entry->compose(&walk.painter);
        walk.painter.restore();
    } else {
        d.pixels->blitAt(&walk.painter, item.rect.topLeft(), walk.scale);
    }
    walk.painter.setOpacity(1);
}

void TreePainter::paint(const Element& root, QPainter& painter) {
    const QTransform device = painter.deviceTransform();
    const double scale = quantizedScale(device);
    if (!(scale > 0)) return;
    const Animated animated = animatedIn(root.scene().tweens());
    const auto holding = holdingAnimated(animated);
    const auto focus = aroundFocus(root);
    // The device pixels drawn on: those of the painter's clip (a window paints through its
    // own offset into the backing store of the window around it), in device pixels.
    const QRect frame = painter.hasClipping() ? device.mapRect(painter.clipBoundingRect()).toAlignedRect()
                                              : QRect(QPoint(0, 0), QSize(painter.device()->width(), painter.device()->height()));
    painter.save();
    const QTransform extra = painter.worldTransform().inverted() * device;
    painter.setWorldTransform(extra.inverted());
    used_.clear();
    const Walk walk{painter, scale, frame, extra.inverted(), animated, holding, focus};
    std::vector<Draw> draws;
    collect(walk, root.impl(), device, 1, draws);
    drawAll(walk, draws);
    std::erase_if(pictures_, [&](const auto& kept) { return !used_.contains(kept.first); });
    painter.restore();
}

// Leaves in view now or on the way of the motions above them render; moving groups make
// their pictures. What fades in from nothing renders too: only its opacity will change.
void TreePainter::prepareElement(const Walk& walk, const ElementImpl& d, const QTransform& toParent, double opacity) {
    const bool fadingIn = d.item->opacity() <= 0 && walk.animated.fadingIn.contains(d.self);
    opacity *= fadingIn ? 1 : d.item->opacity();
    if (!d.visible || opacity <= 0) return;
    const QTransform toDevice = placedOnPixels(*d.item, toParent);
    Walk here = walk.with(walk.painter, walk.frame, walk.toPainter);
    if (const auto to = walk.animated.xTo.find(d.self); to != walk.animated.xTo.end()) {
        const double dx = (to->second - d.self->x()) * walk.scale;
        here.travel[0] += std::min(0.0, dx);
        here.travel[1] += std::max(0.0, dx);
    }
    if (d.kind == ElementKind::Container) {
        if (opacity >= 1 && !fadingIn && pictureOf(here, d, toDevice) != nullptr) return;
        for (const auto& child : d.children) prepareElement(here, child->impl(), toDevice, opacity);
        return;
    }
    const QRectF drawn = d.entry != nullptr ? d.entry->boundingRect() : d.pixels != nullptr ? d.pixels->drawnRect() : QRectF();
    const QRectF reach = toDevice.mapRect(drawn).adjusted(here.travel[0], 0, here.travel[1], 0);
    if (drawn.isEmpty() || !reach.intersects(walk.frame)) return;
    held_.insert(&d);
    if (d.entry != nullptr) {
        d.entry->prepare(toDevice);
    } else {
        d.pixels->prepare(toDevice);
    }
}

// A leaf's pixels go; so do its document's parse, if no art held draws from it, and the
// renderings of the document no art holds any more.
void TreePainter::release(const ElementImpl& d, const std::unordered_set<const SvgDocument*>& drawnFrom) {
    d.pixels->releasePixels();
    if (d.art == nullptr) return;
    d.art->document().forgetUnheld();
    if (!drawnFrom.contains(&d.art->document())) d.art->document().releaseParsed();
}

// The SVG documents that art held or ahead draws from.
std::unordered_set<const SvgDocument*> TreePainter::documentsDrawnFrom() const {
    std::unordered_set<const SvgDocument*> drawnFrom;
    for (const auto* kept : {&held_, &ahead_}) {
        for (const ElementImpl* d : *kept) {
            if (d->art != nullptr) drawnFrom.insert(&d->art->document());
        }
    }
    return drawnFrom;
}

void TreePainter::releaseUnheld(const std::unordered_set<const ElementImpl*>& before) {
    const auto drawnFrom = documentsDrawnFrom();
    for (const ElementImpl* d : before) {
        if (held_.contains(d) || ahead_.contains(d) || d->pixels == nullptr) continue;
        release(*d, drawnFrom);
    }
}

// The parts of `d` that show where it lies now, from the top down, with what waits off to
// the right or below left out (the next pages of a section wait there). Entries render
// here: they are small, and drawn by the app thread's own text layout.
void TreePainter::collectAhead(const ElementImpl& d, const QTransform& toDevice, const QRect& frame, double scale,
                               std::vector<const ElementImpl*>& unrendered) {
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) {
        const ElementImpl& c = (*it)->impl();
        if (!c.visible) continue;
        const QTransform t = placedOnPixels(*c.item, toDevice);
        const QPointF origin = t.map(QPointF());
        if (origin.x() >= frame.right() || origin.y() >= frame.bottom()) continue;
        if (c.kind == ElementKind::Container) {
            collectAhead(c, t, frame, scale, unrendered);
        } else if (c.entry != nullptr) {
            c.entry->prepare(t);
        } else if (c.art != nullptr || (c.textItem != nullptr && !c.textItem->shownText().isEmpty())) {
            ahead_.insert(&c);
            if (!c.pixels->holdsPixelsAt(scale)) unrendered.push_back(&c);
        }
    }
}

// The leaves a frame at rest draws: shown, not wholly transparent, in the frame.
void TreePainter::collectShown(const ElementImpl& d, const QTransform& toParent, double opacity, const QRect& frame) {
    opacity *= d.item->opacity();
    if (!d.visible || opacity <= 0) return;
    const QTransform toDevice = placedOnPixels(*d.item, toParent);
    if (d.kind == ElementKind::Container) {
        for (const auto& child : d.children) collectShown(child->impl(), toDevice, opacity, frame);
    } else if (d.pixels != nullptr && toDevice.mapRect(d.pixels->drawnRect()).intersects(frame)) {
        held_.insert(&d);
    }
}

// Every leaf not held nor ahead lets go of its pixels.
void TreePainter::releaseAllBut(const ElementImpl& d, const std::unordered_set<const SvgDocument*>& drawnFrom) {
    for (const auto& child : d.children) releaseAllBut(child->impl(), drawnFrom);
    if (d.pixels == nullptr || held_.contains(&d) || ahead_.contains(&d)) return;
    release(d, drawnFrom);
}

// At rest nothing moves: the pictures of the groups that moved go, and their parts, which
// kept their pixels while the motion lasted, draw the frames.
void TreePainter::readyAhead(const Element& root, const std::vector<const Element*>& next, const QTransform& sceneToDevice) {
    const double scale = quantizedScale(sceneToDevice);
    if (!(scale > 0)) return;
    pictures_.clear();
    held_.clear();
    collectShown(root.impl(), sceneToDevice, 1, frameAreaFor(sceneToDevice).shown);
    ahead_.clear();
    std::vector<const ElementImpl*> unrendered;
    const QRect frame = frameAreaFor(QTransform::fromScale(scale, scale)).shown;
    for (const Element* e : next) collectAhead(e->impl(), QTransform::fromScale(scale, scale), frame, scale, unrendered);
    releaseAllBut(root.impl(), documentsDrawnFrom());
    jobs_.start(unrendered, scale);
}

void TreePainter::prepare(const Element& root, const QTransform& sceneToDevice) {
    const double scale = quantizedScale(sceneToDevice);
    if (!(scale > 0)) return;
    const Animated animated = animatedIn(root.scene().tweens());
    const auto holding = holdingAnimated(animated);
    const auto focus = aroundFocus(root);
    QPainter unused;  // readying paints nothing but pictures, each with a painter of its own
    const QRect frame = frameAreaFor(sceneToDevice).shown;
    used_.clear();
    const auto before = std::exchange(held_, {});
    const Walk walk{unused, scale, frame, QTransform(), animated, holding, focus};
    prepareElement(walk, root.impl(), sceneToDevice, 1);
    std::erase_if(pictures_, [&](const auto& kept) { return !used_.contains(kept.first); });
    releaseUnheld(before);
}

}  // namespace lumesca
