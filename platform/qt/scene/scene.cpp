/*
 * Builds a scene from a scene file and routes pointer input to its elements. Loading turns the
 * file's model into an element tree and hangs the root's item under a `RootItem` in the graphics
 * scene. When only the part drawn first is loaded, the rest is left to `finishLoading`, which the
 * accessors of the tree and the library call before they touch either. A press picks the topmost
 * element that takes taps, moves go to that same element, and a release taps it only if it is
 * still the one hit; `pressed` links these three calls.
 */
#include "platform/scene.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "platform/qt/scene/element_builder.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/qt/scene/root_item.h"
#include "platform/qt/scene/scene_loader.h"

namespace lumesca {

namespace {

// Later siblings lie on top of earlier ones, children on top of their parent; a container
// is hit only through its children, and one that takes no taps lets them all through.
Element* topmostAt(const Element& e, const QPointF& at) {
    const ElementImpl& d = e.impl();
    // A hidden element takes its whole subtree out of the search, since this returns before the
    // children are tried.
    if (!d.visible || !d.taps) return nullptr;
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) {
        if (Element* hit = topmostAt(**it, at)) return hit;
    }
    if (d.kind != ElementKind::Container && d.drawnSceneRect().contains(at)) return d.self;
    return nullptr;
}

// No element on the way up to the root moves or fades, now or after a delay.
bool settled(const Element& e, const TweenEngine& tweens) {
    for (const Element* at = &e; at != nullptr; at = at->parent())
        if (tweens.moves(*at)) return false;
    return true;
}

}  // namespace

SceneError::SceneError(const std::string& file, const std::string& elementPath, const std::string& problem)
    : std::runtime_error(file + ": " + elementPath + ": " + problem), file_(file), path_(elementPath), problem_(problem) {}

void SceneImpl::activate() {
    if (graphics.isActive()) return;
    // `sendEvent` delivers at once and leaves the event with the caller, so a local one will do.
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&graphics, &activation);
}

Scene::Scene(std::unique_ptr<SceneImpl> d) : d_(std::move(d)) {}

Scene::~Scene() {
    // The tree goes while the rest of `*d_` still exists. A `QGraphicsItem` deletes its child
    // items, so the root must go before `base`.
    d_->pressed = nullptr;
    d_->root.reset();
}

std::unique_ptr<Scene> Scene::load(const std::string& sceneFile, Loading loading) {
    auto steps = loading == Loading::DrawnFirst ? std::make_unique<SceneFileSteps>(sceneFile) : nullptr;
    SceneFileModel model = steps ? steps->drawnFirst() : loadSceneFile(sceneFile);
    std::unique_ptr<Scene> scene(new Scene(std::make_unique<SceneImpl>()));
    SceneImpl& d = *scene->d_;
    d.file = sceneFile;
    // The `readContent` functions of unread containers point into the reader that `steps` owns, so
    // it is kept with the scene.
    d.steps = std::move(steps);
    d.graphics.setSceneRect(0, 0, width, height);
    // Items move every frame and hit tests walk the element tree: an index would only cost.
    d.graphics.setItemIndexMethod(QGraphicsScene::NoIndex);
    d.library = std::move(model.library);
    d.root = buildElement(*scene, model.root);
    d.base = std::make_unique<RootItem>();
    d.graphics.addItem(d.base.get());
    d.root->impl().item->setParentItem(d.base.get());
    return scene;
}

void Scene::finishLoading() const { buildUnread(*d_); }

Element& Scene::root() const {
    finishLoading();
    return *d_->root;
}
TweenEngine& Scene::tweens() const { return d_->tweens; }

std::unique_ptr<Element> Scene::instantiate(const std::string& identifier) {
    finishLoading();
    const auto it = d_->library.find(identifier);
    if (it == d_->library.end()) return nullptr;
    return buildElement(*this, it->second);
}

std::vector<std::string> Scene::libraryIdentifiers() const {
    finishLoading();
    std::vector<std::string> ids;
    for (const auto& [id, model] : d_->library) ids.push_back(id);
    return ids;
}

Element& Scene::require(const std::string& path) const {
    Element* e = root().find(path);
    if (e == nullptr) throw SceneError(d_->file, path, "no such element");
    return *e;
}

Element& Scene::require(const std::string& path, ElementKind kind) const {
    Element& e = require(path);
    if (e.kind() != kind) {
        throw SceneError(d_->file, path, std::string("kind is ") + kindName(e.kind()) + ", expected " + kindName(kind));
    }
    return e;
}

Element* Scene::hitTest(double x, double y) const {
    // The right and bottom edges are outside: x equal to `width` hits nothing. Written as a
    // negation, the test turns away NaN too.
    if (!(x >= 0 && x < width && y >= 0 && y < height)) return nullptr;
    return topmostAt(root(), QPointF(x, y));
}

void Scene::press(double x, double y) {
    Element* hit = hitTest(x, y);
    // An element that moves or fades, or whose ancestor does, is not pressed; the press then
    // reaches nothing, not even what lies below it.
    d_->pressed = hit != nullptr && settled(*hit, d_->tweens) ? hit : nullptr;
    if (d_->pressed != nullptr && d_->pressed->kind() == ElementKind::Entry) d_->pressed->focus();
    if (d_->pressed != nullptr) d_->pressed->deliverPointer(x, y);
}

void Scene::move(double x, double y) {
    // No hit test here: the pressed element keeps receiving positions after the pointer has left
    // it.
    if (d_->pressed != nullptr) d_->pressed->deliverPointer(x, y);
}

void Scene::release(double x, double y) {
    // Cleared before the tap is delivered, so whatever the tap sets off finds no press pending.
    Element* pressed = std::exchange(d_->pressed, nullptr);
    if (pressed != nullptr && hitTest(x, y) == pressed && settled(*pressed, d_->tweens)) pressed->deliverTap();
}

void Scene::setOneTapAway(OneTapAway oneTapAway) { d_->oneTapAway = std::move(oneTapAway); }

std::vector<const Element*> Scene::oneTapAway() const {
    return d_->oneTapAway ? d_->oneTapAway() : std::vector<const Element*>{};
}

void Scene::clearFocus() {
    if (QGraphicsItem* focused = d_->graphics.focusItem()) focused->clearFocus();
}

}  // namespace lumesca
