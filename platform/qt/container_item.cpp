#include "platform/qt/container_item.h"

#include <QPainter>
#include <algorithm>

#include "platform/qt/art_item.h"
#include "platform/qt/element_impl.h"
#include "platform/qt/element_paint.h"
#include "platform/qt/pixel_item.h"

namespace lumesca {

namespace {

// An item's own transform within its parent, as Graphics View composes it.
QTransform localTransform(const QGraphicsItem& item) { return item.transform() * QTransform::fromTranslate(item.x(), item.y()); }

// What the shown descendants draw, through `toContainer` (the element's units to the container's).
QRectF subtreeBounds(const ElementImpl& d, const QTransform& toContainer) {
    QRectF bounds;
    for (const auto& child : d.children) {
        const ElementImpl& c = child->impl();
        if (!c.visible) continue;
        const QTransform t = localTransform(*c.item) * toContainer;
        if (c.pixels != nullptr) bounds |= t.mapRect(c.pixels->drawnRect());
        bounds |= subtreeBounds(c, t);
    }
    return bounds;
}

// The shown descendants in stacking order (each above its parent, later siblings above
// earlier ones), as the scene would paint them; element visibility rules, not the items'.
void paintSubtree(QPainter& painter, const ElementImpl& d) {
    for (const auto& child : d.children) {
        const ElementImpl& c = child->impl();
        if (!c.visible) continue;
        painter.save();
        painter.setTransform(localTransform(*c.item), true);
        painter.setOpacity(painter.opacity() * c.item->opacity());
        if (c.pixels != nullptr) c.pixels->blit(&painter);
        paintSubtree(painter, c);
        painter.restore();
    }
}

}  // namespace

ContainerItem::ContainerItem(const ElementImpl& element) : element_(element) { setFlag(ItemHasNoContents); }

void ContainerItem::flatten(std::uint64_t state) {
    prepareGeometryChange();
    bounds_ = subtreeBounds(element_, QTransform());
    state_ = state;
    contentChanged();
    if (!flattened_) {
        flattened_ = true;
        setFlag(ItemHasNoContents, false);
        showChildItems(false);
    }
}

void ContainerItem::unflatten() {
    if (!flattened_) return;
    prepareGeometryChange();
    flattened_ = false;
    bounds_ = QRectF();
    contentChanged();
    setFlag(ItemHasNoContents, true);
    showChildItems(true);
}

bool ContainerItem::hasOpaqueBase(const QTransform& device) const {
    const auto first = std::find_if(element_.children.begin(), element_.children.end(),
                                    [](const auto& c) { return c->impl().visible; });
    if (first == element_.children.end()) return false;
    const ElementImpl& base = (*first)->impl();
    if (base.art == nullptr || base.item->opacity() < 1.0) return false;
    const QTransform baseToContainer = localTransform(*base.item);
    return base.art->paintsOpaque(baseToContainer * device) &&
           baseToContainer.mapRect(base.art->drawnRect()).contains(subtreeBounds(element_, QTransform()));
}

void ContainerItem::showChildItems(bool shown) {
    for (const auto& child : element_.children) child->impl().item->setVisible(shown && child->impl().visible);
}

QPixmap ContainerItem::render(double scale) const {
    QImage image(pixelSize(bounds_, scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        painter.translate(-bounds_.topLeft());
        paintSubtree(painter, element_);
    }
    return pixmapOf(std::move(image));
}

}  // namespace lumesca
