#pragma once
#include <cstdint>
#include <unordered_set>

#include "platform/qt/render/pixel_item.h"
#include "platform/qt/render/tint_patch.h"

namespace lumesca {

class Element;
struct ElementImpl;

// What a flattened container draws from its picture.
struct GroupContent {
    std::uint64_t state = 0;  // fingerprints the picture's leaves and their state
    std::unordered_set<const PixelItem*> inPicture;
    // The leaves drawn by themselves instead, and the elements on the way down to them.
    std::unordered_set<const Element*> drawnApart;
    // Leaves of one colour in the picture whose tint tweens re-tint it in place.
    std::vector<const ElementImpl*> patched;
};

// An item's own transform within its parent, as Graphics View composes it.
QTransform localTransform(const QGraphicsItem& item);
// The item's units to where `parentTo` takes its parent's: for most items, a translation
// of it, cheaper than the product.
QTransform placedBy(const QGraphicsItem& item, const QTransform& parentTo);

// A group. Normally it draws nothing itself and its children are drawn. While flattened it
// draws its subtree from one picture instead, but for the parts that animate within it,
// drawn by themselves above: a screen sliding as a whole costs a blit a frame, not one per
// part.
class ContainerItem final : public PixelItem {
public:
    explicit ContainerItem(const ElementImpl& element);

    bool flattened() const { return flattened_; }
    // Draws `content` from one picture of its present state.
    void flatten(GroupContent content);
    void unflatten();
    std::uint64_t flattenedState() const { return content_.state; }
    // The subtree's content revision when the picture was last found to show it.
    std::uint64_t shownRevision() const { return shownRevision_; }
    void markShown(std::uint64_t revision) { shownRevision_ = revision; }
    // Whether the picture draws that leaf of the subtree.
    bool draws(const PixelItem* leaf) const { return content_.inPicture.contains(leaf); }
    // Whether the picture draws all that shows of `e`, in the subtree.
    bool drawsAllOf(const Element& e) const { return !content_.drawnApart.contains(&e); }
    // Whether the picture re-tints that leaf itself when its colour changes.
    bool patches(const PixelItem* leaf) const;
    // The colour of a leaf it re-tints changed.
    void leafRecoloured() { drawsOtherwise(); }
    // Whether its bottom-most shown child is opaque art under all the rest through
    // `device` (the container's units to device pixels): blends inside then work on its
    // own pixels alone, as they would in the scene.
    bool hasOpaqueBase(const QTransform& device) const;

    QRectF drawnRect() const override { return bounds_; }

protected:
    QPixmap render(double scale) const override;
    bool refresh(QPixmap& pixels, const std::optional<QRect>& visible) override;

private:
    // A leaf it re-tints, and the colour its pixels in the picture show.
    struct Patch {
        const ElementImpl* leaf;
        QColor colour;  // the leaf's own, before its colour transform
        TintPatch pixels;
        QRgb shown = 0;
        ColorTransform shownFor;  // the leaf's transform that gave `shown`
    };
    bool opensWithOpaqueBase(const QTransform& toImage, QSize size) const;
    std::vector<Patch> patchesFor(const QTransform& toImage, QSize size, double scale) const;

    const ElementImpl& element_;
    bool flattened_ = false;
    GroupContent content_;
    std::uint64_t shownRevision_ = 0;
    QRectF bounds_;  // what the subtree draws, in item units, while flattened
    mutable std::vector<Patch> patches_;  // made with the picture
};

}  // namespace lumesca
