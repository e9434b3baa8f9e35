#pragma once
#include <QGraphicsItem>
#include <QTextLayout>

#include "platform/color_transform.h"
#include "platform/qt/scene_model.h"

namespace lumesca {

// A static text box, laid out once per text change.
class TextItem final : public QGraphicsItem {
public:
    explicit TextItem(TextStyle style);

    void setText(const QString& text);
    void setAppearance(const ColorTransform& ct, bool multiply);

    QRectF boundingRect() const override { return box_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TextStyle style_;
    QTextLayout layout_;
    QRectF box_;
    QColor color_;
    bool multiply_ = false;
};

}  // namespace lumesca
