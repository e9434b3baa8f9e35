#pragma once
#include <QGraphicsItem>

#include "platform/scene.h"

namespace lumesca {

// The item under the whole element tree. It draws nothing, as the elements' items do not:
// frames are drawn by `drawScene`.
class RootItem final : public QGraphicsItem {
public:
    RootItem() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return QRectF(0, 0, Scene::width, Scene::height); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

}  // namespace lumesca
