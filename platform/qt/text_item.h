#pragma once
#include <QTextLayout>

#include "platform/qt/pixel_item.h"
#include "platform/qt/scene_model.h"

namespace lumesca {

// A static text box, laid out on first use after a text change: most texts of a scene are
// set while hidden, and laying them all out at load cost a third of the start-up.
class TextItem final : public PixelItem {
public:
    explicit TextItem(TextStyle style);

    void setText(const QString& text);
    // The laid-out box, in item units: what the text takes up and is hit on.
    QRectF box() const;

    QRectF drawnRect() const override;

protected:
    QPixmap render(double scale) const override;

private:
    void layOut() const;
    QRectF inkRect() const;

    TextStyle style_;
    mutable QTextLayout layout_;
    mutable QRectF box_;
    mutable QRectF ink_;
    mutable bool laidOut_ = true;
};

}  // namespace lumesca
