#pragma once
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace lumesca {

struct ElementImpl;

// Renders the art and texts of leaves on a thread of Qt's pool, one after another, while the
// app thread goes on; each is handed to its items on the app thread as soon as it is done,
// ready to blit. One piece of art shown in several places renders once. A new run drops
// what the one before has not done yet; a leaf that needs its pixels before they arrive
// renders them itself, as it would without this.
//
// On a thread of its own, one job at a time: Qt's pool stays free for the raster engine,
// which hands it the spans of large fills made on the app thread and waits for them, and the
// memory the renderings take and give back stays in one thread's heap (on a pool of many
// threads, each would keep its own).
class AheadJobs {
public:
    AheadJobs();
    ~AheadJobs();
    AheadJobs(const AheadJobs&) = delete;
    AheadJobs& operator=(const AheadJobs&) = delete;

    void start(const std::vector<const ElementImpl*>& leaves, double scale);
    // Whether the last run still has leaves to hand over.
    bool busy() const { return busy_; }
    // An element going away gets nothing.
    void forget(const ElementImpl& d) { waiting_.erase(&d); }

    struct Job;
    struct Result;

private:
    struct Shared;
    void deliver(std::uint64_t run, std::size_t job, const Result& result);

    QObject context_;  // the app thread's end of the deliveries
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<const std::vector<Job>> jobs_;  // of the run, read by both threads
    std::uint64_t run_ = 0;
    double scale_ = 0;
    std::vector<std::vector<const ElementImpl*>> itemsOf_;  // of each job of the run, by its index
    std::unordered_set<const ElementImpl*> waiting_;
    bool busy_ = false;
    QThreadPool thread_;  // last: going first, it waits for the job under way
};

}  // namespace lumesca
