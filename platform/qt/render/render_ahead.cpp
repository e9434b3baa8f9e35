/*
 * Gathers the visible art and texts of the element tree and renders them on pool threads before a
 * frame asks for them. The calling thread walks the tree, copies what each item needs into a job
 * and gives the item the future of that job's promise. Two pool tasks at most, one for texts and
 * one for art, then fulfil the promises in list order.
 */
#include "platform/qt/render/render_ahead.h"

#include <QThreadPool>
#include <future>
#include <map>
#include <memory>
#include <vector>

#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/render/element_paint.h"
#include "platform/qt/render/pixel_item.h"
#include "platform/qt/scene/scene_impl.h"
#include "platform/qt/scene/text_item.h"

namespace lumesca {

namespace {

struct ArtJob {
    QString file, elementId;
    std::promise<QImage> pixels;
};

struct TextJob {
    TextStyle style;
    QString text;
    std::promise<RenderedText> rendered;
};

struct Shown {
    std::vector<ArtItem*> art;
    std::vector<TextItem*> texts;
};

// From the top down, the order the first frame renders in, so what it needs first is
// ready first.
void collectShown(const Element& e, Shown& shown) {
    const ElementImpl& d = e.impl();
    // A hidden or fully transparent element ends the walk here, so nothing below it is rendered
    // ahead.
    if (!d.item->isVisible() || d.item->effectiveOpacity() <= 0) return;
    // Later children lie on top: with children A and B the order is B, A, then the element's own
    // leaf.
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) collectShown(**it, shown);
    if (d.art != nullptr) shown.art.push_back(d.art);
    if (d.textItem != nullptr) shown.texts.push_back(d.textItem);
}

void startArt(const std::vector<ArtItem*>& items, double scale) {
    // Promises can only be moved, so a shared pointer lets a copyable lambda hold the list and
    // keeps it alive after this call returns.
    auto jobs = std::make_shared<std::vector<ArtJob>>();
    for (ArtItem* item : items) {
        // The reference holds only until the next emplace_back may reallocate; the future stays
        // tied to its promise when the job moves.
        ArtJob& job = jobs->emplace_back(ArtJob{item->art().file, item->art().elementId, {}});
        item->expectRendered(scale, job.pixels.get_future());
    }
    QThreadPool::globalInstance()->start([jobs, scale] {
        // One document per file, local to this task: items naming the same file share it.
        std::map<QString, SvgDocument> documents;
        for (ArtJob& job : *jobs) {
            SvgDocument& document = documents.try_emplace(job.file, job.file).first->second;
            job.pixels.set_value(withOpaqueFormat(renderArt(document, job.elementId, scale)));
        }
    });
}

void startTexts(const std::vector<TextItem*>& items, double scale) {
    auto jobs = std::make_shared<std::vector<TextJob>>();
    for (TextItem* item : items) {
        TextJob& job = jobs->emplace_back(TextJob{item->style(), item->shownText(), {}});
        item->expectRendered(scale, job.rendered.get_future());
    }
    QThreadPool::globalInstance()->start([jobs, scale] {
        for (TextJob& job : *jobs) job.rendered.set_value(layOutAndRender(job.style, job.text, scale));
    });
}

}  // namespace

// Texts and art on two threads: the frame needs the texts' measures first.
void renderAhead(const Scene& scene, const QTransform& sceneToDevice) {
    const double scale = quantizedScale(sceneToDevice);
    const Element* root = scene.impl().root.get();
    // Written as a negation so that a NaN scale returns too, before any item expects a result.
    if (!(scale > 0) || root == nullptr) return;
    Shown shown;
    collectShown(*root, shown);
    if (!shown.texts.empty()) startTexts(shown.texts, scale);
    if (!shown.art.empty()) startArt(shown.art, scale);
}

}  // namespace lumesca
