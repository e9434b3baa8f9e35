#include "platform/qt/container_item.h"

#include <QPainter>
#include <algorithm>

#include "platform/qt/art_item.h"
#include "platform/qt/element_impl.h"
#include "platform/qt/element_paint.h"
#include "platform/qt/pixel_buffers.h"
#include "platform/qt/pixel_item.h"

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
        const QTransform t = localTransform(*c.item) * toContainer;
        if (c.pixels != nullptr && (only == nullptr || only->contains(c.pixels))) bounds |= t.mapRect(c.pixels->drawnRect());
        bounds |= subtreeBounds(c, t, only);
    }
    return bounds;
}

// The shown leaves of `leaves` in stacking order (each above its parent, later siblings
// above earlier ones), as the scene would paint them. Pixels rendered only for the
// picture (those of leaves not in `held`) go once drawn into it: a screen's leaves are
// not all held at once beside it.
void paintSubtree(QPainter& painter, const ElementImpl& d, const Leaves& leaves, const Leaves& held) {
    for (const auto& child : d.children) {
        const ElementImpl& c = child->impl();
        if (!c.visible) continue;
        painter.save();
        painter.setTransform(localTransform(*c.item), true);
        painter.setOpacity(painter.opacity() * c.item->opacity());
        if (c.pixels != nullptr && leaves.contains(c.pixels)) {
            c.pixels->blit(&painter);
            if (!held.contains(c.pixels)) c.pixels->releasePixels();
        }
        paintSubtree(painter, c, leaves, held);
        painter.restore();
    }
}

const ElementImpl* firstShownChild(const ElementImpl& d) {
    const auto first = std::find_if(d.children.begin(), d.children.end(), [](const auto& c) { return c->impl().visible; });
    return first == d.children.end() ? nullptr : &(*first)->impl();
}

}  // namespace

QTransform localTransform(const QGraphicsItem& item) { return item.transform() * QTransform::fromTranslate(item.x(), item.y()); }

ContainerItem::ContainerItem(const ElementImpl& element) : element_(element) {}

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
    const QTransform device = localTransform(*base->item) * toImage;
    const auto pixels = base->art->devicePixels(device);
    return pixels && pixels->contains(QRect(QPoint(0, 0), size)) && base->item->opacity() >= 1 &&
           base->art->paintsOpaque(device);
}

QPixmap ContainerItem::render(double scale) const {
    Leaves held;
    for (const PixelItem* leaf : content_.inPicture) {
        if (leaf->holdsPixels()) held.insert(leaf);
    }
    const QSize size = pixelSize(bounds_, scale);
    const QTransform toImage = QTransform::fromTranslate(-bounds_.x(), -bounds_.y()) * QTransform::fromScale(scale, scale);
    const bool opaque = opensWithOpaqueBase(toImage, size);
    QImage image = pixel_buffers::take(size);
    if (!opaque) image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setTransform(toImage);
        paintSubtree(painter, element_, content_.inPicture, held);
    }
    return opaque ? opaquePixmapOf(std::move(image)) : pixmapOf(std::move(image));
}

}  // namespace lumesca
