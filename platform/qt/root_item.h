#pragma once
#include <QGraphicsItem>
#include <QPainter>
#include <functional>

#include "platform/scene.h"

namespace lumesca {

// The item under the whole element tree, and the only one Graphics View paints: it draws
// the frame the scene plans (the elements' own items draw nothing by themselves).
class RootItem final : public QGraphicsItem {
public:
    explicit RootItem(std::function<void(QPainter*)> drawFrame) : drawFrame_(std::move(drawFrame)) {}
    QRectF boundingRect() const override { return QRectF(0, 0, Scene::width, Scene::height); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { drawFrame_(painter); }

private:
    std::function<void(QPainter*)> drawFrame_;
};

}  // namespace lumesca
