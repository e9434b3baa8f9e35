#pragma once
#include <QImage>
#include <QTextLayout>
#include <future>

#include "platform/qt/render/pixel_item.h"
#include "platform/qt/scene/scene_model.h"

namespace lumesca {

// A text laid out and rendered elsewhere (render_ahead.h): its measures and its pixels.
struct RenderedText {
    QRectF box, ink;  // as TextItem::box() and drawnRect()
    QImage pixels;
};

// A static text box, laid out on first use after a text change: most texts of a scene are
// set while hidden, and laying them all out at load cost a third of the start-up.
class TextItem final : public PixelItem {
public:
    explicit TextItem(TextStyle style);

    void setText(const QString& text);
    // The laid-out box, in item units: what the text takes up and is hit on.
    QRectF box() const;
    const TextStyle& style() const { return style_; }
    // The text as laid out (line breaks as line separators).
    QString shownText() const { return layout_.text(); }

    QRectF drawnRect() const override;

    // Its present text is being laid out and rendered at `scale` elsewhere: its measures
    // come from there, and so do its pixels at that scale, waiting for them if need be.
    void expectRendered(double scale, std::future<RenderedText> text);

protected:
    QPixmap render(double scale) const override;

private:
    void layOut() const;
    void layOutHere() const;

    TextStyle style_;
    mutable QTextLayout layout_;
    mutable QRectF box_;
    mutable QRectF ink_;
    mutable bool laidOut_ = true;      // box_ and ink_ are those of the present text
    mutable bool linesLaidOut_ = true;  // and layout_ holds its lines (not so when measured elsewhere)
    mutable std::future<RenderedText> ahead_;
    mutable QImage aheadPixels_;
    double aheadScale_ = 0;
};

// The pieces of a text item's work, for a thread other than the app's: `text` in `style`
// laid out on a layout of its own and rendered at `scale` device pixels per unit.
RenderedText layOutAndRender(const TextStyle& style, const QString& text, double scale);

}  // namespace lumesca
