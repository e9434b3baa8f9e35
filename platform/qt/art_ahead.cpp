/*
 * Walks the scene for visible art, gives each art item a future for its pixels, then fulfils the
 * matching promises in one pool task. The walk and the handing out of futures finish before the
 * task starts, which then works only on copied names and its own documents.
 */
#include "platform/qt/art_ahead.h"

#include <QThreadPool>
#include <future>
#include <map>
#include <memory>
#include <vector>

#include "platform/qt/art_item.h"
#include "platform/qt/element_impl.h"
#include "platform/qt/element_paint.h"
#include "platform/qt/pixel_item.h"
#include "platform/qt/scene_impl.h"

namespace lumesca {

namespace {

struct Job {
    QString file, elementId;
    std::promise<QImage> pixels;
};

// From the top down, the order the first frame renders in, so the art it needs first is
// ready first.
void collectShownArt(const Element& e, std::vector<ArtItem*>& art) {
    const ElementImpl& d = e.impl();
    if (!d.item->isVisible() || d.item->effectiveOpacity() <= 0) return;
    // Children draw above their parent's own art, so they are collected first, the last sibling
    // leading.
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) collectShownArt(**it, art);
    if (d.art != nullptr) art.push_back(d.art);
}

}  // namespace

void renderArtAhead(const Scene& scene, const QTransform& sceneToDevice) {
    const double scale = quantizedScale(sceneToDevice);
    const Element* root = scene.impl().root.get();
    if (!(scale > 0) || root == nullptr) return;
    std::vector<ArtItem*> shown;
    collectShownArt(*root, shown);
    if (shown.empty()) return;

    // Promises cannot be copied, so the task shares the list, which also outlives this call.
    auto jobs = std::make_shared<std::vector<Job>>();
    for (ArtItem* item : shown) {
        Job& job = jobs->emplace_back(Job{item->art().file, item->art().elementId, {}});
        item->expectRendered(scale, job.pixels.get_future());
    }
    QThreadPool::globalInstance()->start([jobs, scale] {
        // Local to the task: each SVG file gets one document, reused by later jobs naming the same
        // file.
        std::map<QString, SvgDocument> documents;
        for (Job& job : *jobs) {
            SvgDocument& document = documents.try_emplace(job.file, job.file).first->second;
            job.pixels.set_value(withOpaqueFormat(renderArt(document, job.elementId, scale)));
        }
    });
}

}  // namespace lumesca
