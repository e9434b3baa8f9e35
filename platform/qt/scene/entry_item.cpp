#include "platform/qt/scene/entry_item.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "platform/qt/scene/element_paint.h"
#include "platform/qt/services/bundled_fonts.h"

namespace lumesca {

namespace {

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Each run of line breaks as one space. A plain scan: a regular expression here was
// compiled for every entry as the scene loaded, and brought its engine's pages and
// compiled code into memory.
QString joinedLines(const QString& text) {
    QString joined;
    joined.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) {
            joined += text[i];
            continue;
        }
        joined += u' ';
        while (i + 1 < text.size() && isLineBreak(text[i + 1])) ++i;
    }
    return joined;
}

bool passesThrough(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: break;
    default: return false;
    }
    switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Back:
    case Qt::Key_Menu: return true;
    default: return false;
    }
}

}  // namespace

EntryItem::EntryItem(const TextStyle& style, double height, QString placeholder)
    : style_(style),
      height_(height > 0 ? height : QFontMetricsF(style.font).height()),
      placeholder_(std::move(placeholder)) {
    setFont(style_.font);
    setDefaultTextColor(style_.color);
    document()->setDocumentMargin(0);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(style_.align);
    document()->setDefaultTextOption(option);
    if (style_.width > 0) setTextWidth(style_.width);
    setTabChangesFocus(true);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    QObject::connect(document(), &QTextDocument::contentsChanged, document(), [this] {
        unfocused_.invalidate();
        keepOneLine();
    });
}

void EntryItem::setAppearance(const ColorTransform& ct) {
    const QColor color = transformedColor(style_.color, ct);
    if (color == defaultTextColor()) return;
    setDefaultTextColor(color);
    unfocused_.invalidate();
}

// Pasted, dropped or composed text may bring line breaks: each run of them (a CR LF, a
// blank line) becomes one space, and the caret stays after what came in.
void EntryItem::keepOneLine() {
    if (editing_) return;
    editing_ = true;
    QTextDocument* doc = document();
    const QString text = doc->toRawText();
    // Laid out with the bundled fonts alone, the text is laid out again with the system's.
    if (allowSystemFontFallbackFor(text, style_.font)) doc->markContentsDirty(0, doc->characterCount());
    if (doc->blockCount() > 1 || std::any_of(text.begin(), text.end(), isLineBreak)) {
        const int caret = textCursor().position();
        const QString before = joinedLines(text.left(caret));
        doc->setPlainText(joinedLines(text));
        QTextCursor cursor(doc);
        cursor.setPosition(std::min<int>(before.size(), doc->characterCount() - 1));
        setTextCursor(cursor);
    }
    editing_ = false;
    if (edited_) edited_(toPlainText());
}

void EntryItem::scrollToCaret() {
    constexpr double kCaretRoom = 2;  // the caret's width and a pixel of air
    const double width = boundingRect().width();
    const QTextBlock block = document()->firstBlock();
    const QTextLayout* layout = block.layout();
    if (layout == nullptr || layout->lineCount() == 0 || width <= 0) {
        scroll_ = 0;
        return;
    }
    const QTextLine line = layout->lineAt(0);
    const int at = textCursor().position() - block.position();
    const double caret = line.cursorToX(at);
    if (caret - scroll_ > width - kCaretRoom) scroll_ = caret - width + kCaretRoom;
    if (caret - scroll_ < 0) scroll_ = caret;
    // No empty room right of the text while some of it is out of view on the left.
    scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, line.naturalTextWidth() + kCaretRoom - width));
}

void EntryItem::focusAtEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    setFocus(Qt::OtherFocusReason);
}

bool EntryItem::showsPlaceholder() const { return document()->isEmpty() && !placeholder_.isEmpty(); }

QRectF EntryItem::boundingRect() const {
    const double width = style_.width > 0 ? style_.width : QGraphicsTextItem::boundingRect().width();
    return QRectF(0, 0, width, height_);
}

QPainterPath EntryItem::shape() const {
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void EntryItem::compose(QPainter* painter) {
    if (hasFocus()) {
        composeLive(painter);
    } else {
        unfocused_.blit(painter);
    }
}

void EntryItem::prepare(const QTransform& device) {
    if (!hasFocus()) unfocused_.prepare(device);
}

void EntryItem::composeLive(QPainter* painter) {
    painter->save();
    painter->setClipRect(boundingRect(), Qt::IntersectClip);
    if (showsPlaceholder()) {
        painter->setPen(placeholderColor());
        painter->setFont(style_.font);
        painter->drawText(boundingRect(), static_cast<int>(style_.align | Qt::AlignTop), placeholder_);
    }
    // No selection frame around a focused entry: the caret shows where typing goes.
    scrollToCaret();
    painter->translate(-scroll_, 0);
    QStyleOptionGraphicsItem plain;
    plain.exposedRect = boundingRect().translated(scroll_, 0);
    QGraphicsTextItem::paint(painter, &plain, nullptr);
    painter->restore();
}

bool EntryItem::sceneEvent(QEvent* event) {
    // Focus may bring or take a selection's highlight along with the caret.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) unfocused_.invalidate();
    // The pointer points at the text as it shows, moved by the scroll.
    if (auto* mouse = dynamic_cast<QGraphicsSceneMouseEvent*>(event)) mouse->setPos(mouse->pos() + QPointF(scroll_, 0));
    if (passesThrough(event)) {
        event->ignore();
        return true;
    }
    return QGraphicsTextItem::sceneEvent(event);
}

QRectF UnfocusedEntry::drawnRect() const { return entry_.boundingRect(); }

QPixmap UnfocusedEntry::render(double scale) const {
    const QRectF drawn = drawnRect();
    QImage image(pixelSize(drawn, scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.translate(-drawn.topLeft());
        entry_.composeLive(&p);
    }
    return pixmapOf(std::move(image));
}

}  // namespace lumesca
