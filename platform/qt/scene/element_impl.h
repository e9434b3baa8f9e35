#pragma once
#include <QGraphicsItem>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/element.h"
#include "platform/qt/scene/scene_model.h"

namespace lumesca {

class ArtItem;
class ContainerItem;
class PixelItem;
class TextItem;
class EntryItem;

// An element's state and its Graphics View item. The element tree owns the children;
// Qt's own parent links between the items only place and stack them.
struct ElementImpl {
    Scene* scene = nullptr;
    Element* self = nullptr;
    Element* parent = nullptr;
    std::vector<std::unique_ptr<Element>> children;
    std::string name;
    ElementKind kind = ElementKind::Container;

    std::unique_ptr<QGraphicsItem> item;
    // The same item by its kind, where it is one; art and texts are both drawn from pixels.
    PixelItem* pixels = nullptr;
    ContainerItem* container = nullptr;
    ArtItem* art = nullptr;
    TextItem* textItem = nullptr;
    EntryItem* entry = nullptr;

    std::string text;
    bool visible = true;
    bool taps = true;
    bool cached = false;
    ColorTransform colorTransform;
    Blend blend = Blend::Normal;
    FrameModel frames;
    int currentFrame = 1;
    std::vector<std::pair<std::string, TapHandler>> tapHandlers;
    std::string label;
    AccessRole role = AccessRole::Auto;
    bool enabled = true;
    int shortcut = 0;  // the Qt key that presses it, or none

    // A new element around `d`, whose item and kind are already set.
    static std::unique_ptr<Element> make(std::unique_ptr<ElementImpl> d);

    // Hands the colour transform and blend down the subtree, composed with the ancestors'.
    // `recolouring`: only a colour transform changed.
    void refreshAppearance(bool recolouring = false);
    void applyAppearance(const ColorTransform& inherited, bool inheritedMultiply);
    // Counts the changes to what the subtree below draws, but not to where the element
    // itself is or how it shows, nor to art and texts its picture draws apart: a group's
    // picture of its subtree holds while this stays.
    mutable std::uint64_t contentRevision = 0;

    // Counts every change in the subtree below but new colours, those a group's picture
    // draws apart too: where its parts lie holds while this stays.
    mutable std::uint64_t layoutRevision = 0;
    // Where the shown art, texts and entries of the subtree below draw, in the element's
    // units; kept until the subtree changes.
    QRectF subtreeBounds() const;

    // Something drawn changed: the scene needs a frame, and the groups around it have
    // changed content.
    void changed() const;
    // What the subtree below draws changed too (its children came or went).
    void subtreeChanged() const;
    void countChange(bool everyGroup, bool recolouring = false) const;
    bool drawnApartFrom(const ContainerItem& group) const;
    bool inPictureOf(const ContainerItem& group) const;
    // What the element draws, in scene units; a container's is its shown children's.
    QRectF drawnSceneRect() const;

private:
    mutable QRectF bounds_;
    mutable std::uint64_t boundsAt_ = ~std::uint64_t{0};  // the layoutRevision bounds_ hold for
};

}  // namespace lumesca
