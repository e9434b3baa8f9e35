#include "platform/qt/scene/entry_item.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/qt/render/element_paint.h"

namespace lumesca {

namespace {

// The muted text colour: 6.0:1 against the white field, where 4.5:1 is needed to read.
const QColor kPlaceholderColor(0x6E, 0x5F, 0x64);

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

// Pasted, dropped or composed text may bring line breaks: the entry joins them up.
void EntryItem::keepOneLine() {
    if (editing_) return;
    editing_ = true;
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    while (doc->blockCount() > 1) {
        cursor.setPosition(doc->lastBlock().position());
        cursor.deletePreviousChar();
    }
    const QString lineSeparator(QChar::LineSeparator);
    for (QTextCursor found = doc->find(lineSeparator); !found.isNull(); found = doc->find(lineSeparator, found)) {
        found.removeSelectedText();
    }
    editing_ = false;
    if (edited_) edited_(toPlainText());
}

void EntryItem::focusAtEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    setFocus(Qt::OtherFocusReason);
}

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
    if (document()->isEmpty() && !placeholder_.isEmpty()) {
        painter->setPen(kPlaceholderColor);
        painter->setFont(style_.font);
        painter->drawText(boundingRect(), static_cast<int>(style_.align | Qt::AlignTop), placeholder_);
    }
    // No selection frame around a focused entry: the caret shows where typing goes.
    QStyleOptionGraphicsItem plain;
    plain.exposedRect = boundingRect();
    QGraphicsTextItem::paint(painter, &plain, nullptr);
    painter->restore();
}

bool EntryItem::sceneEvent(QEvent* event) {
    // Focus may bring or take a selection's highlight along with the caret.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) unfocused_.invalidate();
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
