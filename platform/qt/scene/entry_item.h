#pragma once
#include <QGraphicsTextItem>
#include <functional>

#include "platform/color_transform.h"
#include "platform/qt/render/pixel_item.h"
#include "platform/qt/scene/scene_model.h"

namespace lumesca {

class EntryItem;

// An entry as it shows without focus, as pixels: with no caret to blink, it changes only
// when its text or colour does, and composing its text anew costs as much as blitting a
// whole screen. It is not in the scene; its entry draws it.
class UnfocusedEntry final : public PixelItem {
public:
    explicit UnfocusedEntry(EntryItem& entry) : entry_(entry) {}
    QRectF drawnRect() const override;
    void invalidate() { contentChanged(); }

protected:
    QPixmap render(double scale) const override;

private:
    EntryItem& entry_;
};

// A one-line text entry: typing, cursor keys, paste and the input method edit it; the keys
// the app handles window-wide (Enter, Back, Menu) pass through to it. Text longer than the
// field scrolls sideways so that the caret always shows; a line break pasted, dropped or
// set becomes a space. What is typed may be in any script: once it holds a character the
// bundled fonts lack, the system's fonts fill in.
class EntryItem final : public QGraphicsTextItem {
public:
    EntryItem(const TextStyle& style, double height, QString placeholder);

    void setText(const QString& text) { setPlainText(text); }
    // Focus with the cursor after the text, where a tap into a one-line field types.
    void focusAtEnd();
    void setAppearance(const ColorTransform& ct);
    // Called with the plain text after every change.
    void onEdited(std::function<void(const QString&)> edited) { edited_ = std::move(edited); }

    const TextStyle& style() const { return style_; }
    // The muted text colour: 6.0:1 against the white field, where 4.5:1 is needed to read.
    static QColor placeholderColor() { return QColor(0x6E, 0x5F, 0x64); }
    bool showsPlaceholder() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    // The scene's frame plan draws the entry in its place in the stacking order.
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    // Draws it through the painter's transform and opacity: live while it has focus.
    void compose(QPainter* painter);
    // Renders now what a frame through `device` will draw of it without focus, so that the
    // first frame of a transition bringing it in only blits.
    void prepare(const QTransform& device);
    void composeLive(QPainter* painter);

protected:
    bool sceneEvent(QEvent* event) override;

private:
    void keepOneLine();
    // Moves the text sideways, as little as it takes, so the caret is inside the field.
    void scrollToCaret();

    double scroll_ = 0;  // how far the text is moved left, in item units

    TextStyle style_;
    double height_;
    QString placeholder_;
    bool editing_ = false;
    UnfocusedEntry unfocused_{*this};
    std::function<void(const QString&)> edited_;
};

}  // namespace lumesca
