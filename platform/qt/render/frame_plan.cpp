#include "platform/qt/render/frame_plan.h"

#include <QRegion>
#include <algorithm>
#include <cstring>

#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/container_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/render/element_paint.h"
#include "platform/qt/scene/entry_item.h"
#include "platform/qt/render/fingerprint.h"
#include "platform/qt/render/pixel_buffers.h"
#include "platform/qt/render/pixel_copy.h"
#include "platform/qt/render/pixel_fade.h"
#include "platform/qt/render/pixel_item.h"

namespace lumesca {

namespace {

using Part = FramePlan::Part;

// A flattened container draws as one part, and its picture draws most of its subtree.
PixelItem* pixelsOf(const ElementImpl& d, const ContainerItem* drawnBy) {
    if (d.container != nullptr) return d.container->flattened() ? d.container : nullptr;
    return drawnBy != nullptr && drawnBy->draws(d.pixels) ? nullptr : d.pixels;
}

// Where a subtree is drawn, and how it moves and fades from now to the end of its tweens.
struct Placing {
    QTransform toDevice;    // the element's units to device pixels
    double opacity = 1;
    bool animated = false;
    double dx = 0;          // scene units still to slide
    bool fadingIn = false;  // transparent now, but not for long
};

// Composed down the tree here rather than asked of each item, which walks its ancestors.
Placing placingOf(const Element& e, const Placing& above, const Animated& a) {
    const QGraphicsItem& item = *e.impl().item;
    Placing placing{placedBy(item, above.toDevice), above.opacity * item.opacity(), above.animated, above.dx,
                    above.fadingIn};
    if (!a.any.contains(&e)) return placing;  // as most are: the other sets hold animated elements only
    placing.animated = true;
    if (const auto to = a.xTo.find(&e); to != a.xTo.end()) placing.dx += to->second - e.x();
    placing.fadingIn = placing.fadingIn || a.fadingIn.contains(&e);
    return placing;
}

// Whether nothing of a group shows now or before the motion it is in ends: pages of a guide
// laid out beside the one shown, say, whose parts need no look each frame. One with
// anything animated inside it may bring that in.
bool outOfSight(const ElementImpl& d, const Placing& placing, const Animated& a, const FrameArea& area) {
    if (d.children.empty()) return false;
    // Blits land on whole pixels, rounded, up to a pixel past the drawn rectangle. In
    // floating point, as a broken scene may put a group past any whole number of pixels.
    const QRectF now = placing.toDevice.mapRect(d.subtreeBounds()).adjusted(-2, -2, 2, 2);
    const QRectF path = now | now.translated(placing.dx * area.sceneToDevice.m11(), 0);
    return !path.intersects(QRectF(area.shown)) && !a.holding.contains(d.self);
}

// The drawn parts in stacking order (each above its parent, later siblings above earlier
// ones) that show now or before their motion ends, and into `used`, if asked, their pixels.
void collect(const Element& e, const Placing& above, const ContainerItem* drawnBy, const Animated& a,
             const FrameArea& area, std::vector<Part>& out, std::unordered_set<const PixelItem*>* used) {
    const ElementImpl& d = e.impl();
    if (!d.visible || (drawnBy != nullptr && drawnBy->drawsAllOf(e))) return;
    const Placing placing = placingOf(e, above, a);
    if (outOfSight(d, placing, a, area)) return;
    PixelItem* pixels = pixelsOf(d, drawnBy);
    if (pixels != nullptr || d.entry != nullptr) {
        Part p;
        p.pixels = pixels;
        p.entry = d.entry;
        p.device = placing.toDevice;
        p.opacity = placing.opacity;
        // Typing changes an entry at any moment; a multiply blends with all that lies below.
        p.animated = placing.animated || d.entry != nullptr || (pixels != nullptr && pixels->multiplies());
        const auto rect = pixels != nullptr ? pixels->devicePixels(p.device) : std::nullopt;
        p.rect = rect ? *rect : p.device.mapRect(d.item->boundingRect()).toAlignedRect();
        p.path = p.rect | p.rect.translated(static_cast<int>(placing.dx * area.sceneToDevice.m11()), 0);
        if ((p.opacity > 0 || placing.fadingIn) && p.path.intersects(area.shown)) {
            out.push_back(p);
            if (pixels != nullptr && used != nullptr) used->insert(pixels);
        }
    }
    if (d.container != nullptr && d.container->flattened()) drawnBy = d.container;
    for (const auto& child : d.children) collect(*child, placing, drawnBy, a, area, out, used);
}

// Every element of the tree, shown or not, with the flattened container whose picture
// would draw it, if any.
template <class Visit>
void forEachElement(const Element& e, const Visit& visit, const ContainerItem* drawnBy = nullptr) {
    const ElementImpl& d = e.impl();
    visit(d, drawnBy);
    if (d.container != nullptr && d.container->flattened()) drawnBy = d.container;
    for (const auto& child : d.children) forEachElement(*child, visit, drawnBy);
}

// Whether opaque parts above cover the rectangle; most often one background covers it all.
bool covered(const QRect& rect, const QRegion& opaque) {
    if (opaque.isEmpty() || !opaque.boundingRect().contains(rect)) return false;
    return opaque.rectCount() == 1 || (QRegion(rect) - opaque).isEmpty();
}

void prepare(const Part& p) {
    if (p.pixels != nullptr) {
        p.pixels->prepare(p.device);
    } else {
        p.entry->prepare(p.device);
    }
}

// From the top down: a part entirely under opaque parts above it is not drawn. The others,
// and those a motion is about to bring in, are rendered now, so that the frame and the
// next ones only blit. When a transition starts (`starting`), parts that opaque parts
// staying put keep covered all along their way are taken out of `used`, so their pixels
// can go.
void dropCovered(std::vector<Part>& parts, const FrameArea& area, bool starting, std::unordered_set<const PixelItem*>& used) {
    QRegion opaque, opaqueStaying;
    std::vector<Part> kept;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        Part& p = *it;
        const QRect shown = p.rect & area.shown;
        if (shown.isEmpty() || p.opacity <= 0) {
            prepare(p);
            if (shown.isEmpty() || covered(shown, opaque) || (p.pixels != nullptr && p.pixels->blank())) continue;
            // Fading in: it draws nothing yet but stays planned, so that the still parts
            // around it are layered from the start as they will be through its motion.
            p.rect = shown;
            kept.push_back(p);
            continue;
        }
        if (covered(shown, opaque)) {
            if (p.pixels == nullptr || !starting) continue;
            if (covered(p.path & area.shown, opaqueStaying)) used.erase(p.pixels);
            continue;
        }
        prepare(p);
        if (p.pixels != nullptr) {
            if (p.pixels->blank()) continue;
            if (p.opacity >= 1 && p.pixels->devicePixels(p.device) && p.pixels->paintsOpaque(p.device)) {
                opaque += shown;
                if (!p.animated) opaqueStaying += shown;
            }
        }
        p.rect = shown;
        kept.push_back(p);
    }
    std::reverse(kept.begin(), kept.end());
    parts = std::move(kept);
}

// Which gap between animated parts each still part is drawn in: gap g lies above the
// g-th animated part. A still part keeps above the animated parts it overlaps that were
// below it, and below those that were above it, and its order with the still parts it
// overlaps; within that it goes as low as it can, or as high if it cannot go to the bottom.
std::vector<int> gapsFor(const std::vector<Part>& parts) {
    const int n = static_cast<int>(parts.size());
    std::vector<int> animatedBefore(n), gap(n, -1);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        animatedBefore[i] = count;
        if (parts[i].animated) ++count;
    }
    const auto overlap = [&](int i, int j) { return parts[i].rect.intersects(parts[j].rect); };
    for (int i = 0; i < n; ++i) {
        if (parts[i].animated) continue;
        int lowest = 0;
        for (int j = 0; j < i; ++j) {
            if (!overlap(i, j)) continue;
            lowest = std::max(lowest, parts[j].animated ? animatedBefore[j] + 1 : gap[j]);
        }
        gap[i] = lowest;
    }
    for (int i = n - 1; i >= 0; --i) {
        if (parts[i].animated || gap[i] == 0) continue;
        int highest = count;
        for (int j = i + 1; j < n; ++j) {
            if (!overlap(i, j)) continue;
            highest = std::min(highest, parts[j].animated ? animatedBefore[j] : gap[j]);
        }
        gap[i] = highest;
    }
    return gap;
}

std::uint64_t stateOf(const Part& p) {
    Fingerprint f;
    f.add(p.pixels);
    f.add(p.pixels->revision());
    f.add(p.opacity);
    for (const int v : {p.rect.x(), p.rect.y(), p.rect.width(), p.rect.height()}) f.add(static_cast<std::uint64_t>(v));
    f.add(p.device.m11());
    return f.value();
}

std::uint64_t stateOf(const std::vector<std::uint64_t>& partStates) {
    Fingerprint f;
    for (const std::uint64_t s : partStates) f.add(s);
    return f.value();
}

// A run that starts with an opaque part over all of it (a screen's background, most often)
// needs no clearing first and no check after: every pixel is that part's or drawn over it.
bool opensWithOpaqueBase(const Part& base, const QRect& rect) {
    return base.pixels != nullptr && base.opacity >= 1 && base.rect.contains(rect) && base.pixels->paintsOpaque(base.device);
}

void drawPart(QPainter& painter, const Part& p, const QTransform& sceneToPainter) {
    painter.save();
    painter.setWorldTransform(p.device * sceneToPainter);
    painter.setOpacity(p.opacity);
    if (p.pixels != nullptr) {
        p.pixels->blit(&painter);
    } else {
        p.entry->compose(&painter);
    }
    painter.restore();
}

}  // namespace

void FramePlan::build(const Element& root, const Animated& animated, const FrameArea& area, bool newLayers) {
    newLayers_ = newLayers;
    parts_.clear();
    used_.clear();
    // Only a transition's start lets go of pixels by what is used.
    collect(root, Placing{area.sceneToDevice}, nullptr, animated, area, parts_, newLayers ? &used_ : nullptr);
    // What the last screens drew goes before the transition's new pixels are made, so the
    // two are not held at once.
    if (newLayers) releaseUnused(root, true);
    dropCovered(parts_, area, newLayers, used_);
    layOut(gapsFor(parts_));
    for (Layer& dropped : previous_) pixel_buffers::giveBack(std::move(dropped.pixels));
    previous_.clear();
    // A layer in the making whose parts changed is not finished.
    if (pending_ && (!pending_->seen || newLayers)) {
        pixel_buffers::giveBack(std::move(pending_->image));
        pending_.reset();
    }
    if (pending_) pending_->seen = false;
    unlayered_ = std::move(unlayeredNow_);
    unlayeredNow_.clear();
    if (newLayers) {
        releaseUnused(root, false);
        pixel_buffers::releaseAll();
    }
}

// When a transition starts, art and texts that neither show nor come into view during it
// let go of their pixels, and SVG documents no such art draws from of their parse: a
// screen left behind keeps none. With `keepPictured`, what the pictures of moving groups
// draw is kept for making them; once they are made, it goes too. The shared cache of art
// renderings keeps what was left last, so going back renders little.
void FramePlan::releaseUnused(const Element& root, bool keepPictured) const {
    const auto needed = [&](const PixelItem* pixels, const ContainerItem* drawnBy) {
        return used_.contains(pixels) || (keepPictured && drawnBy != nullptr && drawnBy->draws(pixels));
    };
    std::unordered_set<const SvgDocument*> drawnFrom;
    forEachElement(root, [&](const ElementImpl& d, const ContainerItem* drawnBy) {
        if (d.art != nullptr && needed(d.art, drawnBy)) drawnFrom.insert(&d.art->document());
    });
    forEachElement(root, [&](const ElementImpl& d, const ContainerItem* drawnBy) {
        if (d.pixels == nullptr || needed(d.pixels, drawnBy)) return;
        d.pixels->releasePixels();
        if (d.art != nullptr && !drawnFrom.contains(&d.art->document())) d.art->document().releaseParsed();
    });
}

void FramePlan::layOut(const std::vector<int>& gapOf) {
    steps_.clear();
    previous_ = std::move(layers_);
    layers_.clear();
    layers_.reserve(parts_.size());
    std::vector<std::vector<int>> runs;
    for (int i = 0; i < static_cast<int>(parts_.size()); ++i) {
        if (parts_[i].animated) continue;
        const auto g = static_cast<std::size_t>(gapOf[i]);
        if (runs.size() <= g) runs.resize(g + 1);
        runs[g].push_back(i);
    }
    const auto addGap = [&](std::size_t g) {
        if (g < runs.size()) addRun(runs[g]);
    };
    std::size_t gap = 0;
    addGap(gap);
    for (int i = 0; i < static_cast<int>(parts_.size()); ++i) {
        if (!parts_[i].animated) continue;
        steps_.push_back({i, -1});
        addGap(++gap);
    }
}

// The still parts of a gap: from one layer where it can, else each by itself. When parts
// come to rest above those of a layer kept from the last frame, or among them where none of
// them above covers them (staggered tweens ending, one after another), that layer stays
// and they are drawn over it. Once they have stayed
// as they are for a while, they are painted into it, where they fit in it: the picture
// below is made neither again nor part by part.
void FramePlan::addRun(const std::vector<int>& run) {
    if (run.empty()) return;
    if (run.size() == 1) {
        steps_.push_back({run.front(), -1});
        return;
    }
    std::vector<std::uint64_t> partStates;
    partStates.reserve(run.size());
    for (const int i : run) partStates.push_back(stateOf(parts_[i]));
    const Layer* layer = keptLayer(partStates);
    int lower = -1;  // an index: new layers may follow it into `layers_`
    std::vector<int> above;
    if (layer == nullptr) {
        if (const Layer* kept = newLayers_ ? nullptr : keptLayerUnder(run, partStates, above)) {
            lower = static_cast<int>(kept - layers_.data());
        }
        if (settled(stateOf(partStates))) {
            layer = lower >= 0 && fitsIn(above, layers_[lower])
                        ? extended(layers_[lower], above, std::move(partStates))
                        : newLayer(run, std::move(partStates), lower >= 0 ? &layers_[lower] : nullptr, above);
        }
    }
    if (layer != nullptr) {
        steps_.push_back({-1, static_cast<int>(layer - layers_.data())});
    } else if (lower >= 0) {
        steps_.push_back({-1, lower});
        addRun(above);
    } else {
        for (const int i : run) steps_.push_back({i, -1});
    }
}

// Last frame's picture of the same parts in the same state.
const FramePlan::Layer* FramePlan::keptLayer(const std::vector<std::uint64_t>& partStates) {
    return keep([&](const Layer& l) { return l.partStates == partStates; });
}

// Last frame's layer of some of the parts of a run, when the others show over it as they
// would in their place; `above` gets those, bottom up.
const FramePlan::Layer* FramePlan::keptLayerUnder(const std::vector<int>& run, const std::vector<std::uint64_t>& partStates,
                                                  std::vector<int>& above) {
    return keep([&](const Layer& l) { return showsUnder(l, run, partStates, above); });
}

// Whether the layer's parts are some of the run's, in order, and no part of it lies above
// one of the others that it overlaps.
bool FramePlan::showsUnder(const Layer& layer, const std::vector<int>& run, const std::vector<std::uint64_t>& partStates,
                           std::vector<int>& above) const {
    const std::size_t n = layer.partStates.size();
    if (n == 0 || n >= partStates.size()) return false;
    above.clear();
    std::size_t matched = 0;
    QRegion others;  // of the parts not in the layer, so far from the bottom
    for (std::size_t k = 0; k < run.size(); ++k) {
        const QRect& rect = parts_[static_cast<std::size_t>(run[k])].rect;
        if (matched < n && partStates[k] == layer.partStates[matched]) {
            if (others.intersects(rect)) return false;
            ++matched;
        } else {
            above.push_back(run[k]);
            others += rect;
        }
    }
    return matched == n;
}

template <class Match>
FramePlan::Layer* FramePlan::keep(const Match& match) {
    const auto found = std::find_if(previous_.begin(), previous_.end(), match);
    if (found == previous_.end()) return nullptr;
    Layer* layer = &layers_.emplace_back(std::move(*found));
    previous_.erase(found);
    return layer;
}

// Whether a new picture of the run may be made now: before a transition's motion, or once
// the parts have stayed as they are for a while within a long animation (a pulsing text on
// a still screen, say). A few frames tell a run that stays from one changing frame by frame:
// one that changed once (a card's spinner stopping) is drawn part by part for these only.
bool FramePlan::settled(std::uint64_t state) {
    constexpr int kSettledFrames = 3;
    if (newLayers_) return true;
    const auto seen = unlayered_.find(state);
    const int frames = seen == unlayered_.end() ? 1 : seen->second + 1;
    unlayeredNow_[state] = frames;
    return frames >= kSettledFrames;
}

bool FramePlan::fitsIn(const std::vector<int>& parts, const Layer& layer) const {
    return std::all_of(parts.begin(), parts.end(), [&](int i) { return layer.rect.contains(parts_[i].rect); });
}

// The layer with the parts above it painted in: they cost what drawing them into the frame
// would, once.
const FramePlan::Layer* FramePlan::extended(Layer& layer, const std::vector<int>& above,
                                            std::vector<std::uint64_t> partStates) const {
    QPainter painter(&layer.pixels);
    for (const int i : above) drawPart(painter, parts_[i], QTransform::fromTranslate(-layer.rect.x(), -layer.rect.y()));
    layer.partStates = std::move(partStates);
    return &layer;
}

// A new picture of the run. One made in the middle of a motion is painted a band at a time
// over a few frames, so that no frame pays for all of it on top of its own drawing.
const FramePlan::Layer* FramePlan::newLayer(const std::vector<int>& run, std::vector<std::uint64_t> partStates,
                                            const Layer* lower, const std::vector<int>& above) {
    const Painting painting{run, rectOf(run), lower, &above};
    if (!newLayers_) return continueLayer(painting, std::move(partStates));
    QImage image = pixel_buffers::take(painting.rect.size());
    const bool opaque = opensWithOpaqueBase(parts_[run.front()], painting.rect);
    paintRows(painting, image, opaque, 0, painting.rect.height());
    return &layers_.emplace_back(Layer{std::move(partStates), painting.rect,
                                       opaque ? opaquePixmapOf(std::move(image)) : pixmapOf(std::move(image))});
}

QRect FramePlan::rectOf(const std::vector<int>& run) const {
    QRect rect;
    for (const int i : run) rect |= parts_[i].rect;
    return rect;
}

// Paints rows [from, to) of a layer into `image`: from the kept layer of its lower parts,
// where there is one, and its other parts over it.
void FramePlan::paintRows(const Painting& painting, QImage& image, bool opaque, int from, int to) const {
    const QRect& rect = painting.rect;
    const QRect band(0, from, rect.width(), to - from);
    QPainter painter(&image);
    painter.setClipRect(band);
    if (!opaque) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(band, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const std::vector<int>* parts = &painting.run;
    if (painting.lower != nullptr) {
        const QPoint at = painting.lower->rect.topLeft() - rect.topLeft();
        const auto target = rasterTargetOf(painter);
        if (!(target && copyOpaqueStraight(*target, painting.lower->pixels.toImage(), at))) {
            painter.drawPixmap(at, painting.lower->pixels);
        }
        parts = painting.above;
    }
    const QRect onDevice = band.translated(rect.topLeft());
    for (const int i : *parts) {
        if (parts_[i].rect.intersects(onDevice)) drawPart(painter, parts_[i], QTransform::fromTranslate(-rect.x(), -rect.y()));
    }
}

// The next band of the layer being made; the layer once its last band is painted.
const FramePlan::Layer* FramePlan::continueLayer(const Painting& painting, std::vector<std::uint64_t> partStates) {
    constexpr int kBands = 3;
    if (pending_ && pending_->partStates != partStates) return nullptr;  // one at a time
    const int height = painting.rect.height();
    if (!pending_) {
        pending_ = Pending{std::move(partStates), pixel_buffers::take(painting.rect.size()),
                           opensWithOpaqueBase(parts_[painting.run.front()], painting.rect)};
    }
    Pending& p = *pending_;
    p.seen = true;
    const int to = std::min(height, p.done + (height + kBands - 1) / kBands);
    paintRows(painting, p.image, p.opaque, p.done, to);
    p.done = to;
    if (p.done < height) return nullptr;
    QPixmap pixels = p.opaque ? opaquePixmapOf(std::move(p.image)) : pixmapOf(std::move(p.image));
    std::vector<std::uint64_t> madeOf = std::move(p.partStates);
    pending_.reset();
    return &layers_.emplace_back(Layer{std::move(madeOf), painting.rect, std::move(pixels)});
}

std::optional<QRect> FramePlan::stepRect(const Step& step) const {
    if (step.layer >= 0) return layers_[step.layer].rect;
    const Part& p = parts_[step.part];
    return p.pixels != nullptr ? p.pixels->devicePixels(p.device) : std::nullopt;
}

std::optional<QImage> FramePlan::opaqueCopy(const Step& step, const RasterTarget& target) const {
    if (step.layer >= 0) {
        const Layer& layer = layers_[step.layer];
        return layer.pixels.hasAlphaChannel() ? std::nullopt : std::optional(layer.pixels.toImage());
    }
    const Part& p = parts_[step.part];
    if (p.opacity < 1) return std::nullopt;
    return p.pixels->opaqueStraightPixels(quantizedScale(p.device), target.clip.translated(-stepRect(step)->topLeft()));
}

bool FramePlan::samePixels(const QImage& a, const QImage& b) const {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    const auto key = std::pair(a.cacheKey(), b.cacheKey());
    if (const auto known = compared_.find(key); known != compared_.end()) return known->second;
    constexpr std::size_t kRemembered = 16;
    if (compared_.size() >= kRemembered) compared_.clear();
    bool same = true;
    const auto rowBytes = static_cast<std::size_t>(a.width()) * 4;
    for (int y = 0; y < a.height() && same; ++y) same = std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) == 0;
    return compared_[key] = same;
}

// A picture fading in over the very same picture changes nothing; over one fade above it,
// it takes that fade back: a fade of B at x, then of the picture under it at y, is a fade of
// B at x(1 - y). A screen fading in over a backdrop drawn as its own first screen then costs
// one fade, not two.
void FramePlan::foldFadesBack(const QImage& under, std::vector<QImage>& pixels, std::vector<double>& opacities) const {
    for (std::size_t f = 0; f < pixels.size() && f < 2;) {
        if (!samePixels(under, pixels[f])) {
            ++f;
            continue;
        }
        if (f == 1) opacities[0] *= 1 - opacities[1];
        pixels.erase(pixels.begin() + static_cast<std::ptrdiff_t>(f));
        opacities.erase(opacities.begin() + static_cast<std::ptrdiff_t>(f));
    }
}

// The device pixels of step `first` when the part of the step after it shows at some
// opacity over all of them and no more: the two may then be drawn in one pass.
std::optional<QRect> FramePlan::sharedRect(std::size_t first) const {
    // Asked of every step of every frame: what is cheap to tell goes first.
    if (first + 1 >= steps_.size() || steps_[first + 1].part < 0) return std::nullopt;
    const Part& over = parts_[steps_[first + 1].part];
    if (over.pixels == nullptr || !(over.opacity > 0)) return std::nullopt;
    const Step& base = steps_[first];
    if (over.rect != (base.layer >= 0 ? layers_[base.layer].rect : parts_[base.part].rect)) return std::nullopt;
    const auto rect = stepRect(base);
    if (!rect || over.pixels->devicePixels(over.device) != *rect) return std::nullopt;
    return rect;
}

// Opaque pictures fading over all of one copied whole (a screen fading in over another),
// drawn in one pass: the frame's pixels are written once, not once per picture. The count
// of steps drawn from `first`; none if they are not such a stack.
std::size_t FramePlan::drawFadeStack(const RasterTarget& target, std::size_t first, const QImage& under,
                                     const QRect& rect) const {
    const auto fadesOver = [&](std::size_t i) {
        if (i >= steps_.size() || steps_[i].part < 0) return false;
        const Part& p = parts_[steps_[i].part];
        return p.pixels != nullptr && p.opacity > 0 && p.opacity < 1 && p.pixels->devicePixels(p.device) == rect;
    };
    std::vector<QImage> pixels;
    std::vector<double> opacities;
    for (std::size_t i = first + 1; pixels.size() < kMostStackedFades && fadesOver(i); ++i) {
        const Part& p = parts_[steps_[i].part];
        auto faded = p.pixels->opaqueStraightPixels(quantizedScale(p.device), target.clip.translated(-rect.topLeft()));
        if (!faded) break;
        pixels.push_back(std::move(*faded));
        opacities.push_back(p.opacity);
    }
    if (pixels.empty()) return 0;
    const std::size_t steps = pixels.size() + 1;
    foldFadesBack(under, pixels, opacities);
    std::vector<Fade> fades;
    for (std::size_t f = 0; f < pixels.size(); ++f) fades.push_back({&pixels[f], opacities[f]});
    return fadeStackStraight(target, under, fades, rect.topLeft()) ? steps : 0;
}

// A step copied whole with what shows over all of it drawn in the same pass: screens fading
// over it, or a scrim (the saving card's). The count of steps drawn from `first`.
std::size_t FramePlan::drawStacked(const RasterTarget& target, std::size_t first) const {
    const auto rect = sharedRect(first);
    if (!rect) return 0;
    const auto under = opaqueCopy(steps_[first], target);
    if (!under) return 0;
    if (const std::size_t drawn = drawFadeStack(target, first, *under, *rect); drawn > 0) return drawn;
    const Part& over = parts_[steps_[first + 1].part];
    return over.pixels->blitOverAt(target, *under, rect->topLeft(), quantizedScale(over.device), over.opacity) ? 2 : 0;
}

void FramePlan::draw(QPainter* painter) const {
    // `extra` is what the paint device adds to the painter's transform (its pixel ratio).
    const QTransform extra = painter->worldTransform().inverted() * painter->deviceTransform();
    const QTransform deviceToPainter = extra.inverted();
    // In device pixels from here on: layers and most parts blit at whole-pixel positions,
    // with no painter state saved and restored around each.
    painter->save();
    painter->setWorldTransform(deviceToPainter);
    const auto raster = rasterTargetOf(*painter);
    const RasterTarget* target = raster ? &*raster : nullptr;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (const std::size_t drawn = target != nullptr ? drawStacked(*target, i) : 0; drawn > 0) {
            i += drawn - 1;
            continue;
        }
        const Step& step = steps_[i];
        if (step.layer >= 0) {
            const Layer& layer = layers_[step.layer];
            painter->setOpacity(1);
            if (target == nullptr || !copyOpaqueStraight(*target, layer.pixels.toImage(), layer.rect.topLeft())) {
                painter->drawPixmap(layer.rect.topLeft(), layer.pixels);
            }
            continue;
        }
        const Part& p = parts_[step.part];
        if (p.opacity <= 0) continue;
        const auto pixels = p.pixels != nullptr ? p.pixels->devicePixels(p.device) : std::nullopt;
        if (!pixels) {
            drawPart(*painter, p, deviceToPainter);
            continue;
        }
        painter->setOpacity(p.opacity);
        p.pixels->blitAt(painter, target, pixels->topLeft(), quantizedScale(p.device));
    }
    painter->restore();
}

}  // namespace lumesca
