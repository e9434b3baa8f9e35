#pragma once
#include <cstdint>

#include "platform/qt/pixel_item.h"

namespace lumesca {

struct ElementImpl;

// A group. Normally it draws nothing itself, so Graphics View skips it and its children
// paint. While flattened it draws its whole subtree from one picture and its children's
// items are hidden: a screen sliding as a whole costs one blit a frame, not one per part.
class ContainerItem final : public PixelItem {
public:
    explicit ContainerItem(const ElementImpl& element);

    bool flattened() const { return flattened_; }
    // Draws the subtree from one picture of its present state, which `state` fingerprints.
    void flatten(std::uint64_t state);
    void unflatten();
    std::uint64_t flattenedState() const { return state_; }
    // Whether its bottom-most shown child is opaque art under all the rest through
    // `device` (the container's units to device pixels): blends inside then work on its
    // own pixels alone, as they would in the scene.
    bool hasOpaqueBase(const QTransform& device) const;

    QRectF drawnRect() const override { return bounds_; }

protected:
    QPixmap render(double scale) const override;

private:
    void showChildItems(bool shown);

    const ElementImpl& element_;
    bool flattened_ = false;
    std::uint64_t state_ = 0;
    QRectF bounds_;  // what the subtree draws, in item units, while flattened
};

}  // namespace lumesca
