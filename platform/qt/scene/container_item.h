#pragma once
#include <QGraphicsItem>

namespace lumesca {

// An item's own transform within its parent, as Graphics View composes it.
QTransform localTransform(const QGraphicsItem& item);
// The item's units to where `parentTo` takes its parent's: for most items, a translation
// of it, cheaper than the product.
QTransform placedBy(const QGraphicsItem& item, const QTransform& parentTo);

// A group: it draws nothing itself; its children are drawn.
class ContainerItem final : public QGraphicsItem {
public:
    ContainerItem() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

}  // namespace lumesca
