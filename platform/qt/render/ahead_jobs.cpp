/*
 * Turns a list of leaves into jobs on the app thread, renders them one by one on a worker thread,
 * and posts each result back to deliver(), which hands it to every leaf waiting for it. Each
 * start() takes a new run number; worker and deliver() both compare it, so work of an earlier run
 * stops or is ignored. Leaves are touched on the app thread only, and the worker sees just the
 * copied jobs.
 */
#include "platform/qt/render/ahead_jobs.h"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <utility>

#include "platform/qt/scene/art_item.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/element_paint.h"
#include "platform/qt/scene/text_item.h"

namespace lumesca {

struct AheadJobs::Job {
    QString file, elementId;  // of art; a text has no file
    TextStyle style;
    QString text;
};

struct AheadJobs::Result {
    QImage pixels;
    SvgDocument::Placement placement;  // of art
    RenderedText text;
};

// What the pool thread and the app thread share: a run goes on while it is the latest.
struct AheadJobs::Shared {
    // Held by the worker from checking the owner until its result is posted, and by the destructor
    // while it clears the owner, so the owner cannot go in between.
    std::mutex mutex;
    // Atomic because start() changes it and the worker's loop reads it without the mutex.
    std::atomic<std::uint64_t> run{0};
    AheadJobs* owner = nullptr;  // none once gone
};

namespace {

// The items take their pixels as a future; one already fulfilled never makes them wait.
template <typename T>
std::future<T> readyFuture(T value) {
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future();
}

// Art parses its own copies of the documents: nothing the app thread uses is shared.
AheadJobs::Result renderJob(const auto& job, double scale, std::map<QString, SvgDocument>& documents) {
    if (job.file.isEmpty()) return {{}, {}, layOutAndRender(job.style, job.text, scale)};
    // Each file is opened once a run, however many of its elements are drawn.
    SvgDocument& document = documents.try_emplace(job.file, job.file).first->second;
    return {withOpaqueFormat(renderArt(document, job.elementId, scale)), document.placement(job.elementId), {}};
}

}  // namespace

AheadJobs::AheadJobs() : shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    thread_.setMaxThreadCount(1);
}

AheadJobs::~AheadJobs() {
    // Released at the end of this body, before thread_ waits for its job; still held then, it
    // would block a worker that wants it, and neither would finish.
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    ++shared_->run;
}

void AheadJobs::start(const std::vector<const ElementImpl*>& leaves, double scale) {
    const std::uint64_t run = ++shared_->run;
    run_ = run;
    scale_ = scale;
    itemsOf_.clear();
    waiting_.clear();
    auto jobs = std::make_shared<std::vector<Job>>();
    jobs_ = jobs;
    // Leaves showing art A, a text and A again make two jobs: the third leaf finds A at index 0,
    // so itemsOf_[0] has two leaves and itemsOf_[1] one.
    std::map<std::pair<QString, QString>, std::size_t> artJobs;
    for (const ElementImpl* d : leaves) {
        std::size_t index = jobs->size();
        if (d->art != nullptr) {
            const auto [at, added] = artJobs.try_emplace({d->art->art().file, d->art->art().elementId}, index);
            if (added) jobs->push_back({d->art->art().file, d->art->art().elementId, {}, {}});
            index = at->second;
        } else {
            jobs->push_back({{}, {}, d->textItem->style(), d->textItem->shownText()});
        }
        // Equal only when the leaf has just added a job, which keeps itemsOf_ as long as the job
        // list.
        if (index == itemsOf_.size()) itemsOf_.emplace_back();
        itemsOf_[index].push_back(d);
        waiting_.insert(d);
    }
    busy_ = !jobs->empty();
    if (!busy_) return;
    thread_.start([shared = shared_, jobs, run, scale] {
        std::map<QString, SvgDocument> documents;
        for (std::size_t i = 0; i < jobs->size() && shared->run == run; ++i) {
            Result result = renderJob((*jobs)[i], scale, documents);
            const std::lock_guard lock(shared->mutex);
            // Checked again, as the run may have been replaced or the owner gone during the
            // rendering.
            if (shared->run != run || shared->owner == nullptr) return;
            // Called only while the context, and so its owner, lives.
            AheadJobs* owner = shared->owner;
            QMetaObject::invokeMethod(
                &owner->context_, [owner, run, i, result = std::move(result)] { owner->deliver(run, i, result); },
                Qt::QueuedConnection);
        }
    });
}

void AheadJobs::deliver(std::uint64_t run, std::size_t job, const Result& result) {
    // A delivery queued before a newer start() still arrives, and its index would then point into
    // the new run's lists.
    if (run != run_) return;
    const QTransform device = QTransform::fromScale(scale_, scale_);
    for (const ElementImpl* d : itemsOf_[job]) {
        // erase() comes first: a forgotten leaf may no longer exist and must not be dereferenced.
        // A leaf that has rendered itself meanwhile keeps its pixels.
        if (!waiting_.erase(d) || d->pixels->holdsPixelsAt(scale_)) continue;
        if (d->art != nullptr) {
            d->art->document().learnPlacement(d->art->art().elementId, result.placement);
            d->art->expectRendered(scale_, readyFuture(result.pixels));
        } else if (d->textItem->shownText() == (*jobs_)[job].text) {
            d->textItem->expectRendered(scale_, readyFuture(result.text));
        } else {
            continue;  // the text changed meanwhile: these pixels are not its
        }
        d->pixels->prepare(device);
    }
    // One worker posts in job order, so the last index arriving means all have.
    if (job + 1 == itemsOf_.size()) busy_ = false;
}

}  // namespace lumesca
