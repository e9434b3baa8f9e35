#include "platform/qt/scene/container_item.h"

#include <QPainter>
#include <algorithm>

#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/render/element_paint.h"
#include "platform/qt/render/pixel_buffers.h"
#include "platform/qt/render/pixel_item.h"
#include "platform/qt/render/raster_target.h"

namespace lumesca {

namespace {

using Leaves = std::unordered_set<const PixelItem*>;

// What the shown descendants draw (all, or those of `only`), through `toContainer` (the
// element's units to the container's).
QRectF subtreeBounds(const ElementImpl& d, const QTransform& toContainer, const Leaves* only) {
    QRectF bounds;
    for (const auto& child : d.children) {
        const ElementImpl& c = child->impl();
        if (!c.visible) continue;
        const QTransform t = placedBy(*c.item, toContainer);
        if (c.pixels != nullptr && (only == nullptr || only->contains(c.pixels))) bounds |= t.mapRect(c.pixels->drawnRect());
        bounds |= subtreeBounds(c, t, only);
    }
    return bounds;
}

// What a painting of the subtree draws: the shown leaves of `leaves` that reach `within`.
struct Painting {
    const Leaves& leaves;
    QRectF within;  // in the painter's device pixels
    // Pixels rendered only for it (those of leaves not in `held`) go once drawn: a screen's
    // leaves are not all held at once beside it.
    const Leaves* held = nullptr;
    const PixelItem* recoloured = nullptr;  // drawn as if its colour transform were `as`
    ColorTransform as;
};

// The leaves in stacking order (each above its parent, later siblings above earlier ones),
// as the scene would paint them.
void paintSubtree(QPainter& painter, const ElementImpl& d, const Painting& painting) {
    for (const auto& child : d.children) {
        const ElementImpl& c = child->impl();
        if (!c.visible) continue;
        painter.save();
        painter.setTransform(localTransform(*c.item), true);
        painter.setOpacity(painter.opacity() * c.item->opacity());
        // Blits land on whole pixels, up to one past the drawn rectangle.
        if (c.pixels != nullptr && painting.leaves.contains(c.pixels) &&
            painter.deviceTransform().mapRect(c.pixels->drawnRect()).adjusted(-1, -1, 1, 1).intersects(painting.within)) {
            if (c.pixels == painting.recoloured) {
                c.pixels->blitAs(&painter, painting.as);
            } else {
                c.pixels->blit(&painter);
            }
            if (painting.held != nullptr && !painting.held->contains(c.pixels)) c.pixels->releasePixels();
        }
        paintSubtree(painter, c, painting);
        painter.restore();
    }
}

// A leaf's units to its container's.
QTransform toContainer(const ElementImpl& leaf, const ElementImpl& container) {
    QTransform t;
    for (const ElementImpl* e = &leaf; e != &container && e->parent != nullptr; e = &e->parent->impl()) {
        t *= localTransform(*e->item);
    }
    return t;
}

ColorTransform solid(double value) {
    ColorTransform ct;
    for (int c = 0; c < 3; ++c) {
        ct.mult[c] = 0;
        ct.offset[c] = value;
    }
    return ct;
}

const ElementImpl* firstShownChild(const ElementImpl& d) {
    const auto first = std::find_if(d.children.begin(), d.children.end(), [](const auto& c) { return c->impl().visible; });
    return first == d.children.end() ? nullptr : &(*first)->impl();
}

}  // namespace

QTransform localTransform(const QGraphicsItem& item) { return item.transform() * QTransform::fromTranslate(item.x(), item.y()); }

QTransform placedBy(const QGraphicsItem& item, const QTransform& parentTo) {
    if (item.transform().isIdentity()) return QTransform(parentTo).translate(item.x(), item.y());
    return localTransform(item) * parentTo;
}

ContainerItem::ContainerItem(const ElementImpl& element) : element_(element) {}

bool ContainerItem::patches(const PixelItem* leaf) const {
    return std::any_of(content_.patched.begin(), content_.patched.end(), [&](const ElementImpl* e) { return e->pixels == leaf; });
}

void ContainerItem::flatten(GroupContent content) {
    prepareGeometryChange();
    content_ = std::move(content);
    shownRevision_ = element_.contentRevision;
    bounds_ = subtreeBounds(element_, QTransform(), &content_.inPicture);
    flattened_ = true;
    contentChanged();
}

void ContainerItem::unflatten() {
    if (!flattened_) return;
    prepareGeometryChange();
    flattened_ = false;
    content_ = {};
    patches_.clear();
    bounds_ = QRectF();
    contentChanged();
}

bool ContainerItem::hasOpaqueBase(const QTransform& device) const {
    const ElementImpl* first = firstShownChild(element_);
    if (first == nullptr) return false;
    const ElementImpl& base = *first;
    if (base.art == nullptr || base.item->opacity() < 1.0) return false;
    const QTransform baseToContainer = localTransform(*base.item);
    return base.art->paintsOpaque(baseToContainer * device) &&
           baseToContainer.mapRect(base.art->drawnRect()).contains(subtreeBounds(element_, QTransform(), nullptr));
}

// A screen's picture usually starts with its opaque background over all of it: then there
// is nothing to clear first and nothing to check after, and it blits as a plain copy.
bool ContainerItem::opensWithOpaqueBase(const QTransform& toImage, QSize size) const {
    const ElementImpl* base = firstShownChild(element_);
    if (base == nullptr || base->art == nullptr || !content_.inPicture.contains(base->art)) return false;
    const QTransform device = placedBy(*base->item, toImage);
    const auto pixels = base->art->devicePixels(device);
    return pixels && pixels->contains(QRect(QPoint(0, 0), size)) && base->item->opacity() >= 1 &&
           base->art->paintsOpaque(device);
}

// Each leaf it re-tints, from its part of the picture drawn twice, with the leaf black and
// white: made before the picture, whose leaves there are then still rendered.
std::vector<ContainerItem::Patch> ContainerItem::patchesFor(const QTransform& toImage, QSize size, double scale) const {
    std::vector<Patch> patches;
    for (const ElementImpl* leaf : content_.patched) {
        const auto colour = leaf->pixels->flatColourAt(scale);
        const auto at = leaf->pixels->devicePixels(toContainer(*leaf, element_) * toImage);
        const QRect rect = at ? *at & QRect(QPoint(0, 0), size) : QRect();
        if (!colour || rect.isEmpty()) continue;
        const auto drawn = [&](double value) {
            QImage part(rect.size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(Qt::transparent);
            QPainter painter(&part);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.setTransform(toImage * QTransform::fromTranslate(-rect.x(), -rect.y()));
            paintSubtree(painter, element_, {content_.inPicture, QRectF(part.rect()), nullptr, leaf->pixels, solid(value)});
            return part;
        };
        const ColorTransform& ct = leaf->pixels->appearance();
        patches.push_back({leaf, *colour, tintPatchFrom(drawn(0), drawn(255), rect.topLeft()), transformedColor(*colour, ct).rgb(), ct});
    }
    return patches;
}

bool ContainerItem::refresh(QPixmap& pixels, const std::optional<QRect>& visible) {
    std::vector<std::pair<Patch*, QRgb>> stale;
    if (pixels.isNull()) return false;
    for (Patch& patch : patches_) {
        const ColorTransform& ct = patch.leaf->pixels->appearance();
        if (ct == patch.shownFor || (visible && !visible->intersects(patch.pixels.rect))) continue;
        patch.shownFor = ct;
        if (const QRgb now = transformedColor(patch.colour, ct).rgb(); now != patch.shown) stale.emplace_back(&patch, now);
    }
    if (stale.empty()) return false;
    writePixels(pixels, [&](QImage& image) {
        for (auto& [patch, now] : stale) {
            writeTintPatch(patch->pixels, now, image);
            patch->shown = now;
        }
    });
    return true;
}

QPixmap ContainerItem::render(double scale) const {
    Leaves held;
    for (const PixelItem* leaf : content_.inPicture) {
        if (leaf->holdsPixels()) held.insert(leaf);
    }
    const QSize size = pixelSize(bounds_, scale);
    const QTransform toImage = QTransform::fromTranslate(-bounds_.x(), -bounds_.y()) * QTransform::fromScale(scale, scale);
    const bool opaque = opensWithOpaqueBase(toImage, size);
    patches_ = patchesFor(toImage, size, scale);
    QImage image = pixel_buffers::take(size);
    if (!opaque) image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setTransform(toImage);
        paintSubtree(painter, element_, {content_.inPicture, QRectF(image.rect()), &held, nullptr, {}});
    }
    return opaque ? opaquePixmapOf(std::move(image)) : pixmapOf(std::move(image));
}

}  // namespace lumesca
