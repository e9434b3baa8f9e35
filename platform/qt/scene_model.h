#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/element.h"

namespace lumesca {

// A checked scene file, ready to become elements any number of times: the root is built
// once, library artwork at every instantiation.

// What an art element draws: a whole SVG document or one element of it.
struct SvgArt {
    std::shared_ptr<QSvgRenderer> renderer;  // one per file, shared by every element using it
    QString file;
    QString elementId;  // empty: the whole document
    QRectF page;        // the whole document, in the element's own units
    QRectF rect;        // what it paints there: its pixmap and hit area
};

struct TextStyle {
    QFont font;
    QColor color = Qt::black;
    double width = 0;  // 0: one line, as wide as the text
    Qt::Alignment align = Qt::AlignLeft;
    double lineHeight = 1.2;
};

// What one frame sets on one named child; absent values stay as they are.
struct FrameChange {
    std::string child;
    std::optional<bool> visible;
    std::optional<double> alpha, x, y;
};

struct FrameModel {
    double fps = 12;
    std::vector<std::vector<FrameChange>> list;
};

inline const char* kindName(ElementKind kind) {
    switch (kind) {
    case ElementKind::Container: return "container";
    case ElementKind::Art: return "art";
    case ElementKind::Text: return "text";
    case ElementKind::Entry: return "entry";
    }
    return "element";
}

struct ElementModel {
    std::string name;
    ElementKind kind = ElementKind::Container;
    double x = 0, y = 0, alpha = 1;
    bool visible = true, taps = true, cached = false;
    ColorTransform tint;
    Blend blend = Blend::Normal;
    std::vector<ElementModel> children;
    FrameModel frames;  // empty list: no frame animation
    SvgArt art;
    QString text, placeholder;
    TextStyle style;
    double height = 0;  // entry box; 0: the font's line height
};

}  // namespace lumesca
