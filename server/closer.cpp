/*
 * Holds answered connections until the peer is done or their deadline passes, on one thread that
 * polls them all. close() hands a socket over through arrived_ and an eventfd that wakes the poll;
 * run() moves arrivals into its own list, which needs no lock since no other thread sees it. The
 * mutex guards arrived_, held_ and stopping_. The destructor sets stopping_, wakes the thread and
 * joins it before the eventfd is closed.
 */
#include "server/closer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace lumesca::share_server {

namespace {

using Clock = std::chrono::steady_clock;

// Reads off what came from each connection that poll found ready; keeps those still to be
// waited for and closes the others. Returns how many it closed.
std::size_t serviceLingering(std::vector<Lingering>& held, const std::vector<pollfd>& polled) {
    const auto now = Clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        // polled[0] is the eventfd, so held[i] is at i + 1; held must not change between building
        // polled and this.
        const bool ready = polled[i + 1].revents != 0;
        if ((!ready || held[i].readOff()) && held[i].until() > now) {
            // kept never passes i, so no entry is overwritten before its turn.
            held[kept++] = held[i];
        } else {
            held[i].close();
        }
    }
    const std::size_t closed = held.size() - kept;
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(kept), held.end());
    return closed;
}

}  // namespace

Closer::Closer(std::size_t capacity) : capacity_(capacity), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) throw std::runtime_error("cannot make an eventfd for closing connections");
    thread_ = std::thread([this] { run(); });
}

Closer::~Closer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    ::close(wakeFd_);
}

void Closer::close(socket_t sock, PeerState peer) {
    if (peer != PeerState::Silent) {  // a silent one is closed at once, here
        std::lock_guard lock(mutex_);
        // held_ also counts arrivals not yet taken in, so a burst cannot overrun the capacity.
        if (held_ < capacity_ && !stopping_) {
            arrived_.emplace_back(sock, peer);
            ++held_;
            wake();
            return;
        }
    }
    // Reached with the lock released, since this may wait on the peer.
    closeGracefully(sock, peer);
}

std::size_t Closer::lingering() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void Closer::wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void Closer::run() {
    std::vector<Lingering> held;
    std::vector<pollfd> polled;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            held.insert(held.end(), arrived_.begin(), arrived_.end());
            arrived_.clear();
        }
        polled.assign(1, pollfd{wakeFd_, POLLIN, 0});
        auto next = Clock::time_point::max();
        for (const Lingering& l : held) {
            polled.push_back(pollfd{l.socket(), POLLIN, 0});
            next = std::min(next, l.until());
        }
        // With nothing held only a wake ends the wait; otherwise the nearest deadline does too.
        const int timeout = held.empty() ? -1 : millisecondsUntil(next);
        // After EINTR nothing is marked ready, so the round below only enforces deadlines.
        if (poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
            // They cannot be waited on (more than the process's limit on open files lets
            // poll take, say): closed now, they are not left open for good.
            closeAll(held);
            continue;
        }
        if (polled[0].revents != 0) {
            // Resets the counter, or every later poll would return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
        }
        if (const std::size_t closed = serviceLingering(held, polled); closed > 0) {
            // Room is given back only after the closing, so newcomers never count on it early.
            std::lock_guard lock(mutex_);
            held_ -= closed;
        }
    }
    std::lock_guard lock(mutex_);
    for (const Lingering& l : held) l.close();
    for (const Lingering& l : arrived_) l.close();
}

void Closer::closeAll(std::vector<Lingering>& held) {
    for (const Lingering& l : held) l.close();
    std::lock_guard lock(mutex_);
    held_ -= held.size();
    held.clear();
}

}  // namespace lumesca::share_server
