#include "platform/qt/text_item.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace lumesca {

namespace {
// Wide enough for any one line of a box without a width.
constexpr double kUnboundedWidth = 1e6;
// Glyphs may reach a little past their line box (overhangs, antialiasing): in em.
constexpr double kInkMargin = 0.25;
}  // namespace

TextItem::TextItem(TextStyle style) : style_(std::move(style)) {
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
    contentChanged();
}

QRectF TextItem::box() const {
    layOut();
    return box_;
}

// Where the lines' glyphs are, not the whole box: a centred title in a wide box would
// otherwise blend a screen's width of empty pixels every frame.
QRectF TextItem::drawnRect() const {
    layOut();
    return ink_;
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
    ink_ = inkRect();
}

// Whole units, so the text lands where its box puts it, not half a pixel off.
QRectF TextItem::inkRect() const {
    QRectF ink;
    for (int i = 0; i < layout_.lineCount(); ++i) ink |= layout_.lineAt(i).naturalTextRect();
    if (ink.isEmpty()) return {};
    const double m = std::ceil(kInkMargin * style_.font.pixelSize());
    return QRectF(QPointF(std::floor(ink.left()) - m, std::floor(ink.top()) - m),
                  QPointF(std::ceil(ink.right()) + m, std::ceil(ink.bottom()) + m));
}

// In the style's own colour: a tint reaches the text as a colour transform of these pixels.
QPixmap TextItem::render(double scale) const {
    const QRectF drawn = drawnRect();
    QImage image(pixelSize(drawn, scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.translate(-drawn.topLeft());
        p.setPen(style_.color);
        layout_.draw(&p, QPointF(0, 0));
    }
    return QPixmap::fromImage(std::move(image));
}

}  // namespace lumesca
