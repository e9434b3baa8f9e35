#include "platform/qt/scene/container_item.h"

namespace lumesca {

QTransform localTransform(const QGraphicsItem& item) { return item.transform() * QTransform::fromTranslate(item.x(), item.y()); }

QTransform placedBy(const QGraphicsItem& item, const QTransform& parentTo) {
    if (item.transform().isIdentity()) return QTransform(parentTo).translate(item.x(), item.y());
    return localTransform(item) * parentTo;
}

}  // namespace lumesca
