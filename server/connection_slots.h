#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

namespace lumesca::share_server {

// The connections served at once, up to a limit. A connection that holds a slot but has not
// sent a byte for a while can be called back: when every slot is taken, a newcomer has the
// longest silent holder give its slot up, so that a flood of idle connections keeps no
// request out.
class ConnectionSlots {
public:
    class Slot;
    using Clock = std::chrono::steady_clock;

    explicit ConnectionSlots(std::size_t limit) : limit_(limit) {}
    ConnectionSlots(const ConnectionSlots&) = delete;
    ConnectionSlots& operator=(const ConnectionSlots&) = delete;

    // A slot that is free, or given up within `wait` by a silent holder; null when none is.
    // When every holder has sent its first bytes, it waits only a moment for one to end.
    std::unique_ptr<Slot> acquire(std::chrono::milliseconds wait);

private:
    void release(Slot* slot);
    void spoke(Slot* slot);
    bool recallSilentHolder();
    Clock::time_point nextRecall() const;  // when the longest silent holder can be recalled

    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t limit_;
    std::size_t held_ = 0;
    std::size_t promised_ = 0;  // slots being given up for newcomers that wait for them
    std::list<Slot*> silent_;  // holders that have not spoken yet, the longest silent first
};

class ConnectionSlots::Slot {
public:
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // Readable once the slot is called back; wait on it beside the socket until spoke().
    int recallFd() const { return recallFd_; }
    // The peer sent its first bytes: its slot is no longer called back. Once is enough.
    void spoke();

private:
    friend class ConnectionSlots;
    Slot(ConnectionSlots& owner, int recallFd) : owner_(owner), recallFd_(recallFd) {}

    ConnectionSlots& owner_;
    int recallFd_;
    Clock::time_point since_ = Clock::now();
    std::list<Slot*>::iterator place_;
    bool silent_ = true;  // guarded by the owner's mutex
};

}  // namespace lumesca::share_server
