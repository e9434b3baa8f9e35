#include "server/connection_slots.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace lumesca::share_server {

namespace {

// A peer sends its request with the last packet of the connection's handshake. One silent
// for this long after it was taken in is idle or stalled, not slow.
constexpr std::chrono::milliseconds kRecallAfter{50};
// Holders that have all sent their first bytes may take their whole request deadline, so a
// newcomer waits for one of them only this long: the requests of a burst end within it, and
// the worker that answers the others 503 is soon free again.
constexpr std::chrono::milliseconds kSpokenHoldersWait{50};

}  // namespace

std::unique_ptr<ConnectionSlots::Slot> ConnectionSlots::acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const auto asked = Clock::now();
    const auto until = asked + wait;
    const auto spokenUntil = asked + std::min(wait, kSpokenHoldersWait);
    // The slot a recalled holder gives up is promised to the newcomer that recalled it, or a
    // newcomer that came later could take it and leave this one waiting for nothing.
    bool promised = false;
    const auto free = [&] { return promised ? held_ < limit_ : held_ + promised_ < limit_; };
    while (!free() && Clock::now() < until) {
        if (!promised && recallSilentHolder()) {
            promised = true;
            ++promised_;
            continue;
        }
        if (!promised && silent_.empty()) {
            if (Clock::now() >= spokenUntil) break;
            freed_.wait_until(lock, spokenUntil);
            continue;
        }
        freed_.wait_until(lock, promised ? until : std::min(until, nextRecall()));
    }
    const bool taken = free();
    if (promised) --promised_;
    if (!taken) return nullptr;
    const int recallFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (recallFd < 0) return nullptr;
    std::unique_ptr<Slot> slot(new Slot(*this, recallFd));
    slot->place_ = silent_.insert(silent_.end(), slot.get());
    ++held_;
    return slot;
}

ConnectionSlots::Clock::time_point ConnectionSlots::nextRecall() const {
    return silent_.empty() ? Clock::time_point::max() : silent_.front()->since_ + kRecallAfter;
}

bool ConnectionSlots::recallSilentHolder() {
    if (silent_.empty() || Clock::now() < nextRecall()) return false;
    Slot* holder = silent_.front();
    silent_.pop_front();
    holder->silent_ = false;
    const std::uint64_t one = 1;
    return write(holder->recallFd_, &one, sizeof one) == sizeof one;
}

void ConnectionSlots::spoke(Slot* slot) {
    const std::lock_guard lock(mutex_);
    if (slot->silent_) silent_.erase(slot->place_);
    slot->silent_ = false;
}

void ConnectionSlots::release(Slot* slot) {
    {
        const std::lock_guard lock(mutex_);
        if (slot->silent_) silent_.erase(slot->place_);
        --held_;
    }
    // All: the newcomer a slot was promised to may not be the one woken first.
    freed_.notify_all();
}

ConnectionSlots::Slot::~Slot() {
    owner_.release(this);
    close(recallFd_);
}

void ConnectionSlots::Slot::spoke() { owner_.spoke(this); }

}  // namespace lumesca::share_server
