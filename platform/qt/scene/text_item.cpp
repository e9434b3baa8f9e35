#include "platform/qt/scene/text_item.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>
#include <utility>

namespace lumesca {

namespace {
// Wide enough for any one line of a box without a width.
constexpr double kUnboundedWidth = 1e6;
// Glyphs may reach a little past their line box (overhangs, antialiasing): in em.
constexpr double kInkMargin = 0.25;

void setUp(QTextLayout& layout, const TextStyle& style) {
    layout.setFont(style.font);
    // Without a width the box is as wide as its text, so there is nothing to align within.
    QTextOption option(style.width > 0 ? style.align : Qt::AlignLeft);
    option.setWrapMode(style.width > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
}

// Whole units, so the text lands where its box puts it, not half a pixel off.
QRectF inkRect(const QTextLayout& layout, const TextStyle& style) {
    QRectF ink;
    for (int i = 0; i < layout.lineCount(); ++i) ink |= layout.lineAt(i).naturalTextRect();
    if (ink.isEmpty()) return {};
    const double m = std::ceil(kInkMargin * style.font.pixelSize());
    return QRectF(QPointF(std::floor(ink.left()) - m, std::floor(ink.top()) - m),
                  QPointF(std::ceil(ink.right()) + m, std::ceil(ink.bottom()) + m));
}

// Lays the lines out; the box they take up and where their glyphs are.
std::pair<QRectF, QRectF> layOutLines(QTextLayout& layout, const TextStyle& style) {
    const double step = style.lineHeight * style.font.pixelSize();
    const double lineWidth = style.width > 0 ? style.width : kUnboundedWidth;
    double y = 0, bottom = 0, widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        widest = std::max(widest, line.naturalTextWidth());
        bottom = y + line.height();
        y += step;
    }
    layout.endLayout();
    return {QRectF(0, 0, style.width > 0 ? style.width : widest, bottom), inkRect(layout, style)};
}

// In the style's own colour: a tint reaches the text as a colour transform of these pixels.
QImage renderLines(const QTextLayout& layout, const TextStyle& style, const QRectF& drawn, double scale) {
    QImage image(PixelItem::pixelSize(drawn, scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.translate(-drawn.topLeft());
        p.setPen(style.color);
        layout.draw(&p, QPointF(0, 0));
    }
    return image;
}

}  // namespace

TextItem::TextItem(TextStyle style) : style_(std::move(style)) {
    setUp(layout_, style_);
    setText({});
}

void TextItem::setText(const QString& text) {
    prepareGeometryChange();
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout_.setText(shown);
    laidOut_ = false;
    linesLaidOut_ = false;
    ahead_ = {};
    aheadPixels_ = QImage();
    contentChanged();
}

void TextItem::expectRendered(double scale, std::future<RenderedText> text) {
    ahead_ = std::move(text);
    aheadScale_ = scale;
    laidOut_ = false;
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
    if (ahead_.valid()) {
        RenderedText text = ahead_.get();
        box_ = text.box;
        ink_ = text.ink;
        aheadPixels_ = std::move(text.pixels);
        return;
    }
    layOutHere();
}

void TextItem::layOutHere() const {
    std::tie(box_, ink_) = layOutLines(layout_, style_);
    linesLaidOut_ = true;
}

// Pixels rendered elsewhere are taken once, and only at their own scale.
QPixmap TextItem::render(double scale) const {
    const QRectF drawn = drawnRect();
    QImage pixels = std::exchange(aheadPixels_, QImage());
    if (pixels.isNull() || scale != aheadScale_) {
        if (!linesLaidOut_) layOutHere();
        pixels = renderLines(layout_, style_, drawn, scale);
    }
    return QPixmap::fromImage(std::move(pixels));
}

RenderedText layOutAndRender(const TextStyle& style, const QString& text, double scale) {
    QTextLayout layout;
    setUp(layout, style);
    layout.setText(text);
    const auto [box, ink] = layOutLines(layout, style);
    return {box, ink, renderLines(layout, style, ink, scale)};
}

}  // namespace lumesca
