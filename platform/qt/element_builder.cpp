/*
 * Turns a tree of specs into a tree of elements. Each spec fills an ElementImpl, which gets the
 * graphics item for its kind and is handed to an Element; the starting values then go in through
 * that element's setters, and children are built recursively in spec order.
 */
#include "platform/qt/element_builder.h"

#include "platform/qt/art_item.h"
#include "platform/qt/container_item.h"
#include "platform/qt/element_impl.h"
#include "platform/qt/entry_item.h"
#include "platform/qt/text_item.h"

namespace lumesca {

namespace {

void makeItem(ElementImpl& d, const ElementSpec& spec) {
    switch (spec.kind) {
    case ElementKind::Container: d.item = std::make_unique<ContainerItem>(); break;
    case ElementKind::Art: {
        auto art = std::make_unique<ArtItem>(spec.art);
        // Keeps the concrete type at hand while d.item owns the object, so this pointer is valid
        // only as long as that item is.
        d.art = art.get();
        d.item = std::move(art);
        break;
    }
    case ElementKind::Text: {
        auto text = std::make_unique<TextItem>(spec.style);
        d.textItem = text.get();
        d.item = std::move(text);
        break;
    }
    case ElementKind::Entry: {
        auto entry = std::make_unique<EntryItem>(spec.style, spec.height, spec.placeholder);
        // The handler refers to the ElementImpl itself, whose address stays the same when
        // buildElement moves the unique_ptr that owns it.
        entry->onEdited([&d](const QString& text) { d.text = text.toStdString(); });
        d.entry = entry.get();
        d.item = std::move(entry);
        break;
    }
    }
}

}  // namespace

std::unique_ptr<Element> buildElement(Scene& scene, const ElementSpec& spec) {
    auto d = std::make_unique<ElementImpl>();
    d->scene = &scene;
    d->name = spec.name;
    d->kind = spec.kind;
    d->taps = spec.taps;
    d->frames = spec.frames;
    makeItem(*d, spec);
    std::unique_ptr<Element> e = ElementImpl::make(std::move(d));

    e->setX(spec.x);
    e->setY(spec.y);
    e->setAlpha(spec.alpha);
    e->setVisible(spec.visible);
    e->setCached(spec.cached);
    e->setBlend(spec.blend);
    e->setColorTransform(spec.tint);
    e->setText(spec.text.toStdString());
    for (const ElementSpec& child : spec.children) e->addChild(buildElement(scene, child));
    if (!spec.frames.list.empty()) e->showFrame(1);
    return e;
}

}  // namespace lumesca
