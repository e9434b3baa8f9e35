#pragma once
#include <QGraphicsItem>
#include <QPainter>
#include <functional>

#include "platform/scene.h"

namespace lumesca {

// The item under the whole element tree. It draws nothing, but being at the bottom it is
// painted first in every frame: the moment to prepare the frame.
class RootItem final : public QGraphicsItem {
public:
    explicit RootItem(std::function<void(const QTransform& sceneToDevice)> beforeFrame)
        : beforeFrame_(std::move(beforeFrame)) {}
    QRectF boundingRect() const override { return QRectF(0, 0, Scene::width, Scene::height); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        beforeFrame_(painter->deviceTransform());
    }

private:
    std::function<void(const QTransform&)> beforeFrame_;
};

}  // namespace lumesca
