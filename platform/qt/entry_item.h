#pragma once
#include <QGraphicsTextItem>
#include <functional>

#include "platform/color_transform.h"
#include "platform/qt/scene_model.h"

namespace lumesca {

// A one-line text entry: typing, cursor keys, paste and the input method edit it; the keys
// the app handles window-wide (Enter, Back, Menu) pass through to it.
class EntryItem final : public QGraphicsTextItem {
public:
    EntryItem(const TextStyle& style, double height, QString placeholder);

    void setText(const QString& text) { setPlainText(text); }
    // Focus with the cursor after the text, where a tap into a one-line field types.
    void focusAtEnd();
    void setAppearance(const ColorTransform& ct);
    // Called with the plain text after every change.
    void onEdited(std::function<void(const QString&)> edited) { edited_ = std::move(edited); }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    // The scene's frame plan draws the entry in its place in the stacking order.
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    void compose(QPainter* painter);

protected:
    bool sceneEvent(QEvent* event) override;

private:
    void keepOneLine();

    TextStyle style_;
    double height_;
    QString placeholder_;
    bool editing_ = false;
    std::function<void(const QString&)> edited_;
};

}  // namespace lumesca
