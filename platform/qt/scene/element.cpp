/*
 * Drives the element tree: an Element is the handle callers use, while its ElementImpl holds the
 * state, the owned children and the Graphics View item. Colour and blend travel down the tree,
 * from an element to the leaves that draw with them. Changes travel up: most setters write the
 * state, then countChange raises revisions on the ancestors and asks the scene for a frame. A
 * flattened group records contentRevision with its picture, and subtreeBounds keys its kept
 * rectangle by layoutRevision. The destructor reaches the tween engine through the scene, so the
 * scene must outlive its elements.
 */
#include <algorithm>
#include <charconv>

#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/container_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/entry_item.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/qt/scene/text_item.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

// "#3" names the fourth child.
Element* childByIndex(const std::vector<std::unique_ptr<Element>>& children, std::string_view segment) {
    std::size_t index = 0;
    const char* end = segment.data() + segment.size();
    const auto [ptr, ec] = std::from_chars(segment.data() + 1, end, index);
    // The digits must run to the end of the segment: "#3x" stops early and "#" has none, so both
    // give null. So do a number too large for the index and one past the last child.
    if (ec != std::errc() || ptr != end || segment.size() < 2 || index >= children.size()) return nullptr;
    return children[index].get();
}

}  // namespace

std::unique_ptr<Element> ElementImpl::make(std::unique_ptr<ElementImpl> d) {
    ElementImpl* impl = d.get();
    std::unique_ptr<Element> e(new Element(std::move(d)));
    // find starts from this pointer, because a const member function has only a const `this` while
    // its result is not const.
    impl->self = e.get();
    return e;
}

void ElementImpl::refreshAppearance(bool recolouring) {
    ColorTransform inherited;
    bool multiply = false;
    for (const Element* a = parent; a != nullptr; a = a->parent()) {
        // The walk goes from the nearest parent outwards, so a farther ancestor's transform is
        // applied after those below it. Swapping the operands would reverse that order. With no
        // parent, nothing is inherited.
        inherited = a->colorTransform().after(inherited);
        multiply = multiply || a->blend() == Blend::Multiply;
    }
    applyAppearance(inherited, multiply);
    // applyAppearance has raised the revisions of this element and those below it; this does the
    // ancestors.
    countChange(false, recolouring);
}

void ElementImpl::applyAppearance(const ColorTransform& inherited, bool inheritedMultiply) {
    // The element's own transform comes first and the inherited one after it, the same order as in
    // refreshAppearance. The result is what the children inherit, so one pass down serves the
    // whole subtree.
    const ColorTransform ct = inherited.after(colorTransform);
    // Multiply is passed down and never undone: a child with another blend still multiplies under
    // a multiplying ancestor.
    const bool multiply = inheritedMultiply || blend == Blend::Multiply;
    ++contentRevision;
    if (pixels != nullptr) pixels->setAppearance(ct, multiply);
    if (entry != nullptr) entry->setAppearance(ct);
    for (const auto& child : children) child->impl().applyAppearance(ct, multiply);
}

void ElementImpl::changed() const { countChange(false); }

void ElementImpl::subtreeChanged() const {
    ++contentRevision;
    countChange(true);
}

// The picture of a group that draws all of this apart (a tinting swatch on a sliding
// palette) shows none of its changes; one that came or went changes every group around it.
// A new colour of a leaf the group's picture re-tints by itself changes the picture's
// pixels, not what it draws, and no colour moves anything.
void ElementImpl::countChange(bool everyGroup, bool recolouring) const {
    // Starts at the parent: the element's own layoutRevision stays, since subtreeBounds measures
    // only what is below an element, in that element's units. Moving it changes its parent's
    // bounds, not its own.
    for (const Element* a = parent; a != nullptr; a = a->parent()) {
        if (!recolouring) ++a->impl().layoutRevision;
        ContainerItem* group = a->impl().container;
        if (!everyGroup && group != nullptr && group->flattened()) {
            if (recolouring && group->patches(pixels)) {
                group->leafRecoloured();
                // Skips this group's content count only; the walk goes on, because a group farther
                // up may hold the same leaf in a picture that cannot re-tint it.
                continue;
            }
            if (drawnApartFrom(*group)) continue;
        }
        ++a->impl().contentRevision;
    }
    scene->impl().frameNeeded();
}

// Drawn by itself above the group's picture, and none of its art and texts in it. (What is
// neither in the picture nor drawn apart was hidden when it was made.)
bool ElementImpl::drawnApartFrom(const ContainerItem& group) const { return !group.drawsAllOf(*self) && !inPictureOf(group); }

// Needed besides drawsAllOf because a group's drawnApart also lists the elements on the way down
// to the leaves drawn apart. Such a container can still have other leaves in the picture, and then
// its changes do show there.
bool ElementImpl::inPictureOf(const ContainerItem& group) const {
    if (pixels != nullptr && group.draws(pixels)) return true;
    return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c->impl().inPictureOf(group); });
}

QRectF ElementImpl::subtreeBounds() const {
    // Nested elements keep their own rectangles, so after a change in one branch the others answer
    // from theirs.
    if (boundsAt_ == layoutRevision) return bounds_;
    QRectF bounds;
    for (const auto& child : children) {
        const ElementImpl& c = child->impl();
        if (!c.visible) continue;
        const QTransform t = localTransform(*c.item);
        // A container's own pixels are left out, as its children are measured by the recursion
        // below. A leaf drawing (0, 0, 20, 5), placed at x = 10 without further transform, adds
        // (10, 0, 20, 5).
        if (c.pixels != nullptr && c.container == nullptr) bounds |= t.mapRect(c.pixels->drawnRect());
        if (c.entry != nullptr) bounds |= t.mapRect(c.item->boundingRect());
        bounds |= t.mapRect(c.subtreeBounds());
    }
    bounds_ = bounds;
    boundsAt_ = layoutRevision;
    return bounds_;
}

// Visibility is asked of the children only, so a hidden element still reports where it would draw.
// A container with nothing shown gives an empty rectangle.
QRectF ElementImpl::drawnSceneRect() const {
    switch (kind) {
    case ElementKind::Art: return item->mapRectToScene(art->artRect());
    case ElementKind::Text: return item->mapRectToScene(textItem->box());
    case ElementKind::Entry: return item->mapRectToScene(item->boundingRect());
    case ElementKind::Container: break;
    }
    QRectF bounds;
    for (const auto& child : children) {
        if (child->impl().visible) bounds |= child->impl().drawnSceneRect();
    }
    return bounds;
}

Element::Element(std::unique_ptr<ElementImpl> d) : d_(std::move(d)) {}

Element::~Element() {
    TweenEngine& engine = scene().tweens();
    // The engine knows an element by two base classes, one for tweens and one for frame playback;
    // the casts choose which registration to drop.
    engine.forget(static_cast<TweenTarget&>(*this));
    engine.forget(static_cast<FrameTarget&>(*this));
    scene().impl().forget(*this);
    // Children first: each removes its own item from this one, so nothing is deleted twice.
    d_->children.clear();
    d_->item.reset();
}

const std::string& Element::name() const { return d_->name; }
void Element::setName(std::string name) { d_->name = std::move(name); }
ElementKind Element::kind() const { return d_->kind; }
Scene& Element::scene() const { return *d_->scene; }
Element* Element::parent() const { return d_->parent; }
const std::vector<std::unique_ptr<Element>>& Element::children() const { return d_->children; }

Element* Element::child(std::string_view name) const {
    for (const auto& c : d_->children) {
        if (c->name() == name) return c.get();
    }
    return nullptr;
}

// An empty path is the element itself. For "menu/#1", the first round goes to the child named
// "menu", the second to that child's second child. Empty segments give null, so "/menu", "a//b"
// and "menu/" all fail. Where siblings share a name, the first is taken.
Element* Element::find(std::string_view path) const {
    Element* at = d_->self;
    while (at != nullptr && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        if (segment.empty()) return nullptr;
        at = segment.starts_with('#') ? childByIndex(at->children(), segment) : at->child(segment);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (slash != std::string_view::npos && path.empty()) return nullptr;
    }
    return at;
}

std::string Element::path() const {
    if (d_->parent == nullptr) return {};
    std::string segment = d_->name;
    if (segment.empty()) {
        const auto& siblings = d_->parent->children();
        const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
        segment = "#" + std::to_string(it - siblings.begin());
    }
    // The topmost element has an empty path, so its children start without a slash, which find
    // would reject.
    const std::string above = d_->parent->path();
    return above.empty() ? segment : above + "/" + segment;
}

double Element::x() const { return d_->item->x(); }
void Element::setX(double x) {
    // Equal values are not filtered out here, nor for y, alpha and visibility: each call counts as
    // a change and asks for a frame.
    d_->item->setX(x);
    d_->changed();
}
double Element::y() const { return d_->item->y(); }
void Element::setY(double y) {
    d_->item->setY(y);
    d_->changed();
}
double Element::alpha() const { return d_->item->opacity(); }
void Element::setAlpha(double alpha) {
    d_->item->setOpacity(std::clamp(alpha, 0.0, 1.0));
    d_->changed();
}
bool Element::visible() const { return d_->visible; }

void Element::setVisible(bool visible) {
    // Kept beside the item's own flag, because Graphics View also reports an item as invisible
    // when an ancestor is hidden.
    d_->visible = visible;
    d_->item->setVisible(visible);
    d_->changed();
}

bool Element::shownInScene() const {
    const Element* e = this;
    for (; e->parent() != nullptr; e = e->parent()) {
        if (!e->visible()) return false;
    }
    // The topmost element must be the scene's root, so a detached subtree is not shown, whatever
    // its flags say. Opacity plays no part.
    return e == &scene().root() && e->visible();
}

const std::string& Element::text() const { return d_->text; }

void Element::setText(std::string text) {
    if (d_->kind == ElementKind::Entry) {
        d_->entry->setText(QString::fromStdString(text));  // reports back the one-line text it keeps
    } else if (d_->kind == ElementKind::Text && text != d_->text) {
        d_->text = std::move(text);
        d_->textItem->setText(QString::fromStdString(d_->text));
        d_->changed();
    }
}

ColorTransform Element::colorTransform() const { return d_->colorTransform; }

void Element::setColorTransform(const ColorTransform& ct) {
    if (ct == d_->colorTransform) return;
    d_->colorTransform = ct;
    // Marked as recolouring: no layout revision moves, and a flattened group may re-tint its
    // picture instead of having its content counted as changed.
    d_->refreshAppearance(true);
}

Blend Element::blend() const { return d_->blend; }

void Element::setBlend(Blend blend) {
    if (blend == d_->blend) return;
    d_->blend = blend;
    d_->refreshAppearance();
}

bool Element::cached() const { return d_->cached; }

void Element::setCached(bool cached) {
    d_->cached = cached;
    // Art and texts always draw from their own kept pixels.
    if (d_->pixels == nullptr) {
        d_->item->setCacheMode(cached ? QGraphicsItem::DeviceCoordinateCache : QGraphicsItem::NoCache);
    }
}

// At least 1 even without frames, which keeps the clamp range in showFrame valid.
int Element::frameCount() const { return std::max<int>(1, static_cast<int>(d_->frames.list.size())); }
double Element::frameRate() const { return d_->frames.fps; }
int Element::currentFrame() const { return d_->currentFrame; }

void Element::showFrame(int frame) {
    // Frames count from 1: of five frames, 0 shows the first and 9 the fifth, which is entry 4 of
    // the list. Only that entry is applied, not those skipped on the way, and what it does not
    // mention keeps its value.
    d_->currentFrame = std::clamp(frame, 1, frameCount());
    if (d_->frames.list.empty()) return;
    for (const FrameChange& change : d_->frames.list[d_->currentFrame - 1]) {
        Element* c = child(change.child);
        if (c == nullptr) continue;  // removed since the scene was loaded
        if (change.visible) c->setVisible(*change.visible);
        if (change.alpha) c->setAlpha(*change.alpha);
        if (change.x) c->setX(*change.x);
        if (change.y) c->setY(*change.y);
    }
}

void Element::gotoAndStop(int frame) {
    // Playback is stopped first, so that it does not move on from the frame shown here.
    scene().tweens().stopFrames(*this);
    showFrame(frame);
}

// The engine shows the first frame at once and the later ones at the element's rate.
void Element::playFrom(int frame) { scene().tweens().playFrames(*this, frame); }

void Element::addChild(std::unique_ptr<Element> child) {
    if (child == nullptr) return;
    ElementImpl& c = child->impl();
    c.parent = this;
    c.item->setParentItem(d_->item.get());
    d_->children.push_back(std::move(child));
    // Needs the parent set above, as the inherited colour and blend are read through it.
    c.refreshAppearance();
    // Counts in every group around, even one that draws this element apart, since its picture was
    // made without knowing the newcomer.
    d_->subtreeChanged();
}

std::unique_ptr<Element> Element::removeChild(Element* child) {
    auto& list = d_->children;
    const auto it = std::find_if(list.begin(), list.end(), [child](const auto& c) { return c.get() == child; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<Element> out = std::move(*it);
    list.erase(it);
    ElementImpl& c = out->impl();
    c.parent = nullptr;
    c.item->setParentItem(nullptr);
    // Called on this element because the child, now without a parent, no longer leads to the
    // ancestors.
    d_->subtreeChanged();
    // An item without a parent item stays in its graphics scene as a top-level one, and would
    // remain there after the removal.
    if (QGraphicsScene* graphics = c.item->scene()) graphics->removeItem(c.item.get());
    // With no parent left, the child drops the inherited colour and blend and keeps its own.
    c.refreshAppearance();
    return out;
}

// The first handler under a key stays; registering the key again changes nothing, so repeated
// set-up does not make a tap count twice.
void Element::onTap(std::string_view handlerKey, TapHandler handler) {
    auto& handlers = d_->tapHandlers;
    const bool known = std::any_of(handlers.begin(), handlers.end(), [&](const auto& h) { return h.first == handlerKey; });
    if (!known) handlers.emplace_back(std::string(handlerKey), std::move(handler));
}

std::size_t Element::tapHandlerCount() const { return d_->tapHandlers.size(); }
bool Element::takesTaps() const { return d_->taps; }

void Element::deliverTap() {
    // Gathered first: a handler may register more handlers, or remove elements of this chain.
    std::vector<TapHandler> calls;
    // The tapped element's handlers run first, in order of registration, then its parent's, up to
    // the top. They are copies, so the calls below touch no element that a handler may have
    // deleted.
    for (const Element* e = this; e != nullptr; e = e->parent()) {
        for (const auto& h : e->d_->tapHandlers) calls.push_back(h.second);
    }
    for (const TapHandler& call : calls) {
        if (call) call();
    }
}

Rect Element::sceneBounds() const {
    const QRectF r = d_->drawnSceneRect();
    return Rect{r.x(), r.y(), r.width(), r.height()};
}

void Element::focus() {
    if (d_->entry == nullptr) return;
    scene().impl().activate();
    d_->entry->focusAtEnd();
}

const std::string& Element::label() const { return d_->label; }

void Element::setLabel(std::string label) {
    if (label == d_->label) return;
    d_->label = std::move(label);
    // A label changes no pixels, so only the accessibility side is told and no revision moves;
    // setEnabled does the same.
    scene().impl().accessChanged();
}

AccessRole Element::accessRole() const { return d_->role; }

bool Element::enabled() const { return d_->enabled; }

void Element::setEnabled(bool enabled) {
    if (enabled == d_->enabled) return;
    d_->enabled = enabled;
    scene().impl().accessChanged();
}

}  // namespace lumesca
