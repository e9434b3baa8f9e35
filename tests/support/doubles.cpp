/*
 * Stands in for the network by keeping each post with its callback until the test decides how it
 * ends. complete() and fail() both lead to finish(), which takes the oldest unfinished request
 * unless an index is given. Finished requests stay in the list, so indexes remain valid. A
 * temporary directory helper completes the set.
 */
#include "tests/support/doubles.h"

#include <stdexcept>

namespace lumesca::test {

void RecordingHttp::postForm(const std::string& url, const FormVariables& vars,
                             std::function<void(const HttpResult&)> done) {
    requests_.push_back({url, vars, std::move(done)});
}

std::size_t RecordingHttp::pendingCount() const {
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.finished ? 0 : 1;
    return n;
}

// Returns the first match. A missing name gives an empty string, just like a variable sent empty.
std::string RecordingHttp::variable(std::size_t index, const std::string& name) const {
    for (const auto& [key, value] : requests_.at(index).vars)
        if (key == name) return value;
    return {};
}

std::size_t RecordingHttp::oldestPending() const {
    for (std::size_t i = 0; i < requests_.size(); ++i)
        if (!requests_[i].finished) return i;
    throw std::logic_error("RecordingHttp: no pending request");
}

void RecordingHttp::finish(std::size_t index, const HttpResult& result) {
    auto& request = requests_.at(index);
    if (request.finished) throw std::logic_error("RecordingHttp: request already finished");
    // Marked before the callback runs, so a nested complete() or fail() moves on to the next
    // request.
    request.finished = true;
    // Copy: the callback may post again and grow requests_.
    auto done = request.done;
    if (done) done(result);
}

void RecordingHttp::complete(int status) { complete(oldestPending(), status); }
// Any status counts as an answered request, 500 included; only fail() reports that no answer came,
// with status 0.
void RecordingHttp::complete(std::size_t index, int status) { finish(index, {true, status, {}}); }
void RecordingHttp::fail(const std::string& error) { fail(oldestPending(), error); }
void RecordingHttp::fail(std::size_t index, const std::string& error) { finish(index, {false, 0, error}); }

TempDir::TempDir() {
    // QTemporaryDir reports failure through isValid() only, so it is turned into an exception
    // here.
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary directory");
}

std::string TempDir::path() const { return dir_.path().toStdString(); }
std::string TempDir::file(const std::string& name) const { return path() + "/" + name; }

}  // namespace lumesca::test
