/*
 * Builds a tree of elements from a tree of ElementModels. buildElement copies the model's plain
 * state and lets makeItem create the Graphics View item for its kind; fill then builds the
 * children by calling buildElement again, depth first. A model with a readContent function gets no
 * children yet and goes on the scene's unread list, which buildUnread later takes over, running
 * the same fill on each container.
 */
#include "platform/qt/scene/element_builder.h"

#include <QKeySequence>

#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/container_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/entry_item.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/qt/scene/scene_loader.h"
#include "platform/qt/scene/text_item.h"

namespace lumesca {

namespace {

void makeItem(ElementImpl& d, const ElementModel& model) {
    switch (model.kind) {
    case ElementKind::Container: {
        auto container = std::make_unique<ContainerItem>(d);
        // The typed pointer is taken before the move, which leaves the local unique_ptr empty;
        // d.item alone owns the item.
        d.container = container.get();
        d.item = std::move(container);
        break;
    }
    case ElementKind::Art: {
        auto art = std::make_unique<ArtItem>(model.art);
        d.art = art.get();
        d.pixels = art.get();
        d.item = std::move(art);
        break;
    }
    case ElementKind::Text: {
        auto text = std::make_unique<TextItem>(model.style);
        d.textItem = text.get();
        d.pixels = text.get();
        d.item = std::move(text);
        break;
    }
    case ElementKind::Entry: {
        auto entry = std::make_unique<EntryItem>(model.style, model.height, model.placeholder);
        // Keeps d.text in step with typing. The captured reference holds because d owns the entry,
        // and so the callback.
        entry->onEdited([&d](const QString& text) { d.text = text.toStdString(); });
        d.entry = entry.get();
        d.item = std::move(entry);
        break;
    }
    }
}

// Its frames need the children they name.
void fill(Scene& scene, Element& container, const ContainerContent& content) {
    for (const ElementModel& child : content.children) container.addChild(buildElement(scene, child));
    container.impl().frames = content.frames;
    if (!content.frames.list.empty()) container.showFrame(1);
}

}  // namespace

std::unique_ptr<Element> buildElement(Scene& scene, const ElementModel& model) {
    auto d = std::make_unique<ElementImpl>();
    d->scene = &scene;
    d->name = model.name;
    d->kind = model.kind;
    d->taps = model.taps;
    d->label = model.label;
    d->role = model.role;
    // Only the first key is kept, without its modifiers: "Ctrl+S" stores Qt::Key_S.
    if (!model.shortcut.isEmpty()) d->shortcut = QKeySequence::fromString(model.shortcut)[0].key();
    makeItem(*d, model);
    std::unique_ptr<Element> e = ElementImpl::make(std::move(d));

    e->setX(model.x);
    e->setY(model.y);
    e->setAlpha(model.alpha);
    e->setVisible(model.visible);
    e->setCached(model.cached);
    e->setBlend(model.blend);
    e->setColorTransform(model.tint);
    e->setText(model.text.toStdString());
    if (model.readContent) {
        // The raw pointer stays good when e moves to the caller, but the element must still exist
        // when buildUnread runs.
        scene.impl().unread.emplace_back(e.get(), model.readContent);
    } else {
        fill(scene, *e, {model.children, model.frames});
    }
    return e;
}

void buildUnread(SceneImpl& d) {
    if (!d.steps) return;
    // Taken first: whatever is found broken, the rest is not read twice.
    const std::unique_ptr<SceneFileSteps> steps = std::move(d.steps);
    const auto unread = std::exchange(d.unread, {});
    // Set before the first read() runs; steps itself lives until the last one is done.
    d.library = steps->library();
    for (const auto& [container, read] : unread) fill(container->scene(), *container, read());
}

}  // namespace lumesca
