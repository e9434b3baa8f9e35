#pragma once
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/element.h"

namespace lumesca {

// A checked scene file, ready to become elements any number of times: the root is built
// once, library artwork at every instantiation.

// One SVG file, parsed on first use: the first frame needs only a few of the files a scene
// names, and parsing them all made most of the start-up time. Shared by every element using it.
class SvgDocument {
public:
    struct Placement {
        QRectF page;  // the whole document, in the element's own units
        QRectF rect;  // what it paints there: its pixmap and hit area
    };

    explicit SvgDocument(QString file) : file_(std::move(file)) {}

    QSvgRenderer& renderer() {
        if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(file_);
        return *renderer_;
    }

    // Frees the parsed document (its node tree and the paths drawing it caches) while no
    // shown art draws from it; what was measured stays, so only a rendering parses again.
    void releaseParsed() { renderer_.reset(); }

    const Placement& placement(const QString& elementId) {
        const auto it = placements_.find(elementId);
        if (it != placements_.end()) return it->second;
        return placements_.emplace(elementId, measure(elementId)).first->second;
    }

    // A rendering of `elementId` at `scale` that some art holds, or a null pixmap: art shown
    // in several places (a screen's background on every screen) shares one copy for as long
    // as any holds it.
    QPixmap heldRendering(const QString& elementId, double scale) const {
        const auto it = held_.find({elementId, scale});
        return it == held_.end() || it->second.isDetached() ? QPixmap() : it->second;
    }
    void shareRendering(const QString& elementId, double scale, const QPixmap& pixels) {
        forgetUnheld();
        held_.insert_or_assign({elementId, scale}, pixels);
    }
    // Lets go of the renderings no art holds any more.
    void forgetUnheld() {
        std::erase_if(held_, [](const auto& entry) { return entry.second.isDetached(); });
    }

    // Where `elementId` paints, as measured on another copy of the document: a rendering
    // made elsewhere is placed without parsing this copy.
    void learnPlacement(const QString& elementId, const Placement& placement) { placements_.try_emplace(elementId, placement); }

private:
    Placement measure(const QString& elementId) {
        QSvgRenderer& r = renderer();
        // Document units to the element's units: the view box fills the document's size.
        const QRectF page(QPointF(0, 0), QSizeF(r.defaultSize()));
        const QRectF viewBox = r.viewBoxF().isEmpty() ? page : r.viewBoxF();
        const QTransform toPage = QTransform::fromTranslate(-viewBox.x(), -viewBox.y()) *
                                  QTransform::fromScale(page.width() / viewBox.width(), page.height() / viewBox.height());
        if (elementId.isEmpty()) {
            // Asked for no element in particular, the renderer measures what the whole document
            // paints; as in any SVG viewer, nothing shows outside the document's own page.
            const QRectF painted = toPage.mapRect(r.boundsOnElement(QString())) & page;
            return {page, painted.isEmpty() ? page : painted};
        }
        return {page, (r.transformForElement(elementId) * toPage).mapRect(r.boundsOnElement(elementId))};
    }

    QString file_;
    std::unique_ptr<QSvgRenderer> renderer_;
    std::map<QString, Placement> placements_;  // never erased: art holds on to its own
    std::map<std::pair<QString, double>, QPixmap> held_;  // let go of once only this map holds one
};

// What an art element draws: a whole SVG document or one element of it.
struct SvgArt {
    std::shared_ptr<SvgDocument> document;
    QString file;
    QString elementId;  // empty: the whole document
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
    std::vector<std::string> changed;  // the children any frame changes, each once
};

inline const char* kindName(ElementKind kind) {
    switch (kind) {
    case ElementKind::Container: return "container";
    case ElementKind::Art: return "art";
    case ElementKind::Text: return "text";
    case ElementKind::Entry: return "entry";
    case ElementKind::Picture: return "picture";
    }
    return "element";
}

struct ElementModel;

// A container's children and frame animation.
struct ContainerContent {
    std::vector<ElementModel> children;
    FrameModel frames;
};

struct ElementModel {
    std::string name;
    ElementKind kind = ElementKind::Container;
    double x = 0, y = 0, alpha = 1;
    bool visible = true, taps = true, cached = false;
    ColorTransform tint;
    Blend blend = Blend::Normal;
    std::string label;  // what a screen reader says for it
    AccessRole role = AccessRole::Auto;
    QString shortcut;  // a key that presses it, as QKeySequence reads it ("Escape")
    std::vector<ElementModel> children;
    FrameModel frames;  // empty list: no frame animation
    SvgArt art;
    QString text, placeholder;
    TextStyle style;
    double height = 0;  // entry box; 0: the font's line height
    double width = 0;   // picture box (its height is `height`)
    // Set on a container whose content was left unread (SceneFileSteps): reads it then.
    std::function<ContainerContent()> readContent;
};

}  // namespace lumesca
