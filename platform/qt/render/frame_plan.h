#pragma once
#include <QPainter>
#include <QPixmap>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/qt/render/frame_area.h"
#include "platform/qt/render/raster_target.h"

namespace lumesca {

class EntryItem;
class PixelItem;

// How a frame is drawn: the scene's drawn parts in stacking order, where the parts that
// stay still between animated ones are drawn from cached pictures (layers). A still part
// may move down or up past animated parts it does not overlap, so a screen's unchanging
// parts around a few animated ones make one or two pictures, not dozens of blits.
class FramePlan {
public:
    // Plans the next frame of the tree under `root` and renders what it will draw: what
    // the frame needs from art, texts and layers is ready when this returns. New layers
    // are made only when `newLayers` (before a transition's motion starts): one made in the
    // middle of a motion would cost more than the frame it is made in saves.
    void build(const Element& root, const Animated& animated, const FrameArea& area, bool newLayers);
    // Draws the planned frame. `painter` is set up for scene units.
    void draw(QPainter* painter) const;

    struct Part {
        PixelItem* pixels = nullptr;  // one of the two
        EntryItem* entry = nullptr;
        QTransform device;  // item to device pixels
        QRect rect;         // the device pixels it paints, on the shown area
        QRect path;         // and those it paints until its motion ends
        double opacity = 1;
        bool animated = false;
    };

private:
    struct Layer {
        std::vector<std::uint64_t> partStates;  // of its parts, bottom up
        QRect rect;
        QPixmap pixels;
    };
    struct Step {
        int part = -1;   // a part drawn by itself,
        int layer = -1;  // or a layer
    };

    // A layer made a band at a time over a few frames, its parts drawn by themselves till then.
    struct Pending {
        std::vector<std::uint64_t> partStates;
        QImage image;
        bool opaque = false;  // opens with an opaque part over all of it
        int done = 0;         // rows painted
        bool seen = false;    // its parts were planned this frame
    };

    void layOut(const std::vector<int>& gapOf);
    void releaseUnused(const Element& root, bool keepPictured) const;
    // A layer being painted: of `run` over `rect`, or from the kept layer of some of its
    // parts, with the others (`above`) painted over it.
    struct Painting {
        const std::vector<int>& run;
        QRect rect;
        const Layer* lower = nullptr;
        const std::vector<int>* above = nullptr;
    };

    void addRun(const std::vector<int>& run);
    const Layer* keptLayer(const std::vector<std::uint64_t>& partStates);
    const Layer* keptLayerUnder(const std::vector<int>& run, const std::vector<std::uint64_t>& partStates,
                                std::vector<int>& above);
    bool showsUnder(const Layer& layer, const std::vector<int>& run, const std::vector<std::uint64_t>& partStates,
                    std::vector<int>& above) const;
    template <class Match>
    Layer* keep(const Match& match);
    bool settled(std::uint64_t state);
    bool fitsIn(const std::vector<int>& parts, const Layer& layer) const;
    const Layer* extended(Layer& layer, const std::vector<int>& above, std::vector<std::uint64_t> partStates) const;
    const Layer* newLayer(const std::vector<int>& run, std::vector<std::uint64_t> partStates, const Layer* lower,
                          const std::vector<int>& above);
    QRect rectOf(const std::vector<int>& run) const;
    void paintRows(const Painting& painting, QImage& image, bool opaque, int from, int to) const;
    // The device pixels a layer or a blitted part covers.
    std::optional<QRect> stepRect(const Step& step) const;
    // The opaque pixels the step copies as they are.
    std::optional<QImage> opaqueCopy(const Step& step, const RasterTarget& target) const;
    std::optional<QRect> sharedRect(std::size_t first) const;
    std::size_t drawStacked(const RasterTarget& target, std::size_t first) const;
    std::size_t drawFadeStack(const RasterTarget& target, std::size_t first, const QImage& under, const QRect& rect) const;
    bool samePixels(const QImage& a, const QImage& b) const;
    void foldFadesBack(const QImage& under, std::vector<QImage>& pixels, std::vector<double>& opacities) const;
    const Layer* continueLayer(const Painting& painting, std::vector<std::uint64_t> partStates);

    std::vector<Part> parts_;
    std::unordered_set<const PixelItem*> used_;  // at a transition's start: the parts planned, or rendered ahead
    std::vector<Step> steps_;
    std::vector<Layer> layers_;
    std::vector<Layer> previous_;  // last frame's layers, kept while they still fit
    bool newLayers_ = false;
    std::optional<Pending> pending_;
    // Runs of parts drawn without a layer, by state: for how many frames in a row.
    std::unordered_map<std::uint64_t, int> unlayered_, unlayeredNow_;
    // Whether two pictures, by their cache keys, hold the same pixels: found once, at the
    // first frame that stacks one over the other.
    mutable std::map<std::pair<qint64, qint64>, bool> compared_;
};

}  // namespace lumesca
