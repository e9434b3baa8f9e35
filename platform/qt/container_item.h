#pragma once
#include <QGraphicsItem>

namespace lumesca {

// A group: draws nothing itself, so Graphics View skips it and only its children paint.
class ContainerItem final : public QGraphicsItem {
public:
    ContainerItem() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

}  // namespace lumesca
