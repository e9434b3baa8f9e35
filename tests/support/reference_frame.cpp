#include "tests/support/reference_frame.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

#include "platform/qt/render/scene_access.h"
#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/entry_item.h"
#include "platform/qt/scene/picture_item.h"
#include "platform/qt/scene/text_item.h"

namespace lumesca::test {

namespace {

// What a leaf inherits from the containers above it.
struct Inherited {
    ColorTransform tint;
    bool multiply = false;
};

// Where a frame is drawn: its pixels, and the device position of the element being walked.
struct Canvas {
    QImage& image;
    double scale;
};

QImage transparentImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A position's whole device pixel, halves up on both sides of 0: std::round takes halves
// away from 0, which moves a part at a half unit a pixel against its group once the group
// is left of the frame's edge.
int wholePixel(double x) { return static_cast<int>(std::floor(x + 0.5)); }

QSize devicePixelsOf(const QRectF& rect, double scale) {
    return QSize(static_cast<int>(std::ceil(rect.width() * scale)), static_cast<int>(std::ceil(rect.height() * scale)));
}

// out = in x mult + offset on each colour channel of the unpremultiplied pixel; alpha stays.
void applyTint(QImage& pixels, const ColorTransform& ct) {
    if (ct.isIdentity()) return;
    QImage plain = pixels.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(plain.scanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb p = row[x];
            const int in[3] = {qRed(p), qGreen(p), qBlue(p)};
            int out[3];
            for (int c = 0; c < 3; ++c) out[c] = std::clamp(static_cast<int>(std::lround(in[c] * ct.mult[c] + ct.offset[c])), 0, 255);
            row[x] = qRgba(out[0], out[1], out[2], qAlpha(p));
        }
    }
    pixels = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage svgPixels(const SvgArt& art, const QRectF& rect, double scale) {
    QSvgRenderer svg(art.file);
    QImage image = transparentImage(devicePixelsOf(rect, scale));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    p.translate(-rect.topLeft());
    const QRectF page(QPointF(0, 0), QSizeF(svg.defaultSize()));
    if (art.elementId.isEmpty()) {
        svg.render(&p, page);
    } else {
        svg.render(&p, art.elementId, rect);
    }
    return image;
}

// The lines of a text box: wrapped at its width (one line without one), a line every
// lineHeight x font size; drawn from their ink, in whole units, a quarter em around it.
QImage textPixels(const TextStyle& style, const QString& text, QPointF& origin, double scale) {
    QTextLayout layout(text, style.font);
    QTextOption option(style.width > 0 ? style.align : Qt::AlignLeft);
    option.setWrapMode(style.width > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(style.width > 0 ? style.width : 1e6);
        line.setPosition(QPointF(0, y));
        y += style.lineHeight * style.font.pixelSize();
    }
    layout.endLayout();
    QRectF ink;
    for (int i = 0; i < layout.lineCount(); ++i) ink |= layout.lineAt(i).naturalTextRect();
    if (ink.isEmpty()) return {};
    const double m = std::ceil(0.25 * style.font.pixelSize());
    ink = QRectF(QPointF(std::floor(ink.left()) - m, std::floor(ink.top()) - m),
                 QPointF(std::ceil(ink.right()) + m, std::ceil(ink.bottom()) + m));
    origin = ink.topLeft();
    QImage image = transparentImage(devicePixelsOf(ink, scale));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.translate(-ink.topLeft());
    p.setPen(style.color);
    layout.draw(&p, QPointF(0, 0));
    return image;
}

// An entry as Qt's text item paints it, with its placeholder while empty, through `p` set
// up for the entry's units.
void paintEntry(QPainter& p, EntryItem& entry) {
    const QRectF box = entry.boundingRect();
    p.setClipRect(box);
    if (entry.toPlainText().isEmpty() && !entry.placeholder().isEmpty()) {
        p.setPen(EntryItem::placeholderColor());
        p.setFont(entry.style().font);
        p.drawText(box, static_cast<int>(entry.style().align | Qt::AlignTop), entry.placeholder());
    }
    QStyleOptionGraphicsItem plain;
    plain.exposedRect = box;
    entry.QGraphicsTextItem::paint(&p, &plain, nullptr);
}

QPainter& withHints(QPainter& p) {
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    return p;
}

QImage entryPixels(EntryItem& entry, double scale) {
    const QRectF box = entry.boundingRect();
    QImage image = transparentImage(devicePixelsOf(box, scale));
    QPainter p(&image);
    withHints(p).scale(scale, scale);
    p.translate(-box.topLeft());
    paintEntry(p, entry);
    return image;
}

// An entry with focus is typed into where it is, with its caret: composed in place, not
// from pixels of its own.
void drawFocusedEntry(QImage& image, EntryItem& entry, QPointF at, double opacity, double scale) {
    QPainter p(&image);
    withHints(p).setOpacity(opacity);
    p.translate(at);
    p.scale(scale, scale);
    paintEntry(p, entry);
}

// A leaf's own pixels, untinted, and where their top left lies in its units.
QImage leafPixels(const Element& e, QPointF& origin, double scale) {
    const ElementImpl& d = e.impl();
    if (d.art != nullptr) {
        const SvgArt& art = d.art->art();
        const QRectF rect = art.document->placement(art.elementId).rect;
        origin = rect.topLeft();
        return svgPixels(art, rect, scale);
    }
    if (d.textItem != nullptr) return textPixels(d.textItem->style(), d.textItem->shownText(), origin, scale);
    if (d.entry != nullptr) {
        origin = d.entry->boundingRect().topLeft();
        return entryPixels(*d.entry, scale);
    }
    if (d.picture != nullptr) {
        // A photo is painted for the whole device pixels its box covers.
        const QSizeF box = d.picture->drawnRect().size() * scale;
        return d.picture->pixelsFor(QSize(static_cast<int>(std::ceil(box.width())), static_cast<int>(std::ceil(box.height()))));
    }
    return {};
}

void drawChildren(QImage& image, const Element& e, QPointF at, double opacity, const Inherited& inherited, double scale);

// `at`: the parent's origin in device pixels, a whole one. Each element's origin is rounded
// to a whole pixel too, so a group's parts keep their distances wherever it is.
void drawElement(QImage& image, const Element& e, QPointF at, double opacity, Inherited inherited, double scale) {
    if (!e.visible() || e.alpha() <= 0) return;
    at = QPointF(wholePixel(at.x() + e.x() * scale), wholePixel(at.y() + e.y() * scale));
    inherited.tint = inherited.tint.after(e.colorTransform());
    inherited.multiply = inherited.multiply || e.blend() == Blend::Multiply;
    opacity *= e.alpha();
    if (e.kind() == ElementKind::Container) {
        drawChildren(image, e, at, opacity, inherited, scale);
        return;
    }
    if (e.impl().entry != nullptr && e.impl().entry->hasFocus()) {
        drawFocusedEntry(image, *e.impl().entry, at, opacity, scale);
        return;
    }
    QPointF origin;
    QImage pixels = leafPixels(e, origin, scale);
    if (pixels.isNull()) return;
    if (e.kind() != ElementKind::Entry) applyTint(pixels, inherited.tint);  // an entry's colour is its text's
    const QPointF device = at + origin * scale;
    QPainter p(&image);
    p.setOpacity(opacity);
    if (inherited.multiply) p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.drawImage(QPoint(wholePixel(device.x()), wholePixel(device.y())), pixels);
}

void drawChildren(QImage& image, const Element& e, QPointF at, double opacity, const Inherited& inherited, double scale) {
    for (const auto& child : e.children()) drawElement(image, *child, at, opacity, inherited, scale);
}

QImage whiteFrame(double scale) {
    QImage image(QSize(qRound(Scene::width * scale), qRound(Scene::height * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

}  // namespace

QImage referenceFrame(const Scene& scene, double scale) {
    QImage image = whiteFrame(scale);
    drawElement(image, scene.root(), QPointF(), 1, {}, scale);
    return image;
}

QImage rendererFrame(const Scene& scene, double scale) {
    QImage image = whiteFrame(scale);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    drawScene(scene, painter, QRectF(image.rect()));
    return image;
}

FrameDifference compareFrames(const QImage& a, const QImage& b, int tolerance) {
    FrameDifference d;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32), pb = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pa.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
        for (int x = 0; x < pa.width(); ++x) {
            const int diff = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                       std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
            d.largest = std::max(d.largest, diff);
            if (diff > tolerance) {
                if (d.pixelsOver++ == 0) d.firstOver = QPoint(x, y);
            }
        }
    }
    return d;
}

}  // namespace lumesca::test
