#include "platform/qt/text_item.h"

#include <QPainter>
#include <QTextOption>

#include "platform/qt/element_paint.h"

namespace lumesca {

namespace {
// Wide enough for any one line of a box without a width.
constexpr double kUnboundedWidth = 1e6;
}  // namespace

TextItem::TextItem(TextStyle style) : style_(std::move(style)), color_(style_.color) {
    // Texts change seldom and move often: one blit beats laying out glyphs every frame.
    setCacheMode(DeviceCoordinateCache);
    layout_.setFont(style_.font);
    // Without a width the box is as wide as its text, so there is nothing to align within.
    QTextOption option(style_.width > 0 ? style_.align : Qt::AlignLeft);
    option.setWrapMode(style_.width > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout_.setTextOption(option);
    setText({});
}

void TextItem::setText(const QString& text) {
    prepareGeometryChange();
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout_.setText(shown);
    laidOut_ = false;
    update();
}

QRectF TextItem::boundingRect() const {
    layOut();
    return box_;
}

void TextItem::layOut() const {
    if (laidOut_) return;
    laidOut_ = true;
    const double step = style_.lineHeight * style_.font.pixelSize();
    const double lineWidth = style_.width > 0 ? style_.width : kUnboundedWidth;
    double y = 0, bottom = 0, widest = 0;
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        widest = std::max(widest, line.naturalTextWidth());
        bottom = y + line.height();
        y += step;
    }
    layout_.endLayout();
    box_ = QRectF(0, 0, style_.width > 0 ? style_.width : widest, bottom);
}

void TextItem::setAppearance(const ColorTransform& ct, bool multiply) {
    const QColor color = transformedColor(style_.color, ct);
    if (color == color_ && multiply == multiply_) return;
    color_ = color;
    multiply_ = multiply;
    update();
}

void TextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    if (multiply_) painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    painter->setPen(color_);
    layOut();
    layout_.draw(painter, QPointF(0, 0));
    painter->restore();
}

}  // namespace lumesca
