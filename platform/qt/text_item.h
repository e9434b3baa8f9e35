#pragma once
#include <QGraphicsItem>
#include <QTextLayout>

#include "platform/color_transform.h"
#include "platform/qt/scene_model.h"

namespace lumesca {

// A static text box, laid out on first use after a text change: most texts of a scene are
// set while hidden, and laying them all out at load cost a third of the start-up.
class TextItem final : public QGraphicsItem {
public:
    explicit TextItem(TextStyle style);

    void setText(const QString& text);
    void setAppearance(const ColorTransform& ct, bool multiply);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void layOut() const;

    TextStyle style_;
    mutable QTextLayout layout_;
    mutable QRectF box_;
    mutable bool laidOut_ = true;
    QColor color_;
    bool multiply_ = false;
};

}  // namespace lumesca
