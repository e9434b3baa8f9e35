#pragma once
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/element.h"
#include "platform/qt/render/ahead_jobs.h"
#include "platform/qt/scene/scene_rendering.h"

namespace lumesca {

struct Animated;
struct ElementImpl;
class SvgDocument;

// Draws the element tree through a painter's device transform, leaf by leaf from the
// pixels each keeps, at whole device pixels, in stacking order, each at the product of the
// opacities down to it; what opaque leaves and pictures above cover is left out. A
// container at full opacity that the tweens move, with nothing inside it animated or typed
// into, is drawn from a kept picture of its subtree, made again only when what the subtree
// draws changes: a slide costs a blit a frame per screen, not one per part. A group come
// to rest draws from its parts again.
class TreePainter final : public SceneRendering {
public:
    void paint(const Element& root, QPainter& painter);
    // Renders what the frames through `sceneToDevice` of the motions now starting draw, so
    // that they only blit; art and texts drawn since the last start that these frames do not
    // draw, and that are not one tap away, let go of their pixels, and SVG documents no art
    // left holding pixels draws from of their parse.
    void prepare(const Element& root, const QTransform& sceneToDevice);
    // For a scene at rest: readies, off the app thread, the art and texts that `next` shows
    // at rest at the scale of `sceneToDevice` (Scene::setOneTapAway), and lets go of the
    // pixels of the art and texts that neither they nor the frame at rest draw.
    void readyAhead(const Element& root, const std::vector<const Element*>& next, const QTransform& sceneToDevice);
    bool readyingAhead() const { return jobs_.busy(); }
    // An element going away.
    void forget(const Element& e) override {
        pictures_.erase(&e.impl());
        held_.erase(&e.impl());
        ahead_.erase(&e.impl());
        jobs_.forget(e.impl());
    }

private:
    struct Picture {
        std::uint64_t revision = 0;
        double scale = 0;
        QPoint offset;  // of its top left from the container's origin, in device pixels
        QImage pixels;
    };
    struct Walk;
    struct Draw;
    void collect(const Walk& walk, const ElementImpl& d, const QTransform& toParent, double opacity, std::vector<Draw>& draws);
    void collectChildren(const Walk& walk, const ElementImpl& d, const QTransform& toDevice, double opacity,
                         std::vector<Draw>& draws);
    void drawAll(const Walk& walk, const std::vector<Draw>& draws);
    void draw(const Walk& walk, const Draw& item);
    const Picture* pictureOf(const Walk& walk, const ElementImpl& d, const QTransform& toDevice);
    QImage compose(const Walk& walk, const ElementImpl& d, const QTransform& toPicture, const QRect& within);
    void prepareElement(const Walk& walk, const ElementImpl& d, const QTransform& toParent, double opacity);
    void collectAhead(const ElementImpl& d, const QTransform& toDevice, const QRect& frame, double scale,
                      std::vector<const ElementImpl*>& unrendered);
    void collectShown(const ElementImpl& d, const QTransform& toParent, double opacity, const QRect& frame);
    std::unordered_set<const SvgDocument*> documentsDrawnFrom() const;
    void releaseUnheld(const std::unordered_set<const ElementImpl*>& before);
    void releaseAllBut(const ElementImpl& d, const std::unordered_set<const SvgDocument*>& drawnFrom);
    void release(const ElementImpl& d, const std::unordered_set<const SvgDocument*>& drawnFrom);

    std::unordered_map<const ElementImpl*, Picture> pictures_;  // of groups moving
    std::unordered_map<const ElementImpl*, bool> used_;  // pictures drawn in the last frame
    // Leaves drawn or readied since the last transition's start, or shown at the last rest:
    // the others, but for those ahead, hold no pixels.
    std::unordered_set<const ElementImpl*> held_;
    // Leaves of what one tap can bring in, as last readied: these keep their pixels too.
    std::unordered_set<const ElementImpl*> ahead_;
    AheadJobs jobs_;
};

}  // namespace lumesca
