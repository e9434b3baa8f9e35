#pragma once
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "server/connection.h"

namespace lumesca::share_server {

// Closes answered connections on a thread of its own, lingering on all of them at once
// (see Lingering). Lingering on the worker that answered held the worker: a client that
// kept sending and never closed kept one for the whole linger, and a few such clients kept
// every connection after them waiting.
class Closer {
public:
    // Lingers on at most `capacity` connections at once; past that, the caller lingers
    // itself, so that a flood cannot hold open more sockets than the process may have.
    explicit Closer(std::size_t capacity);
    ~Closer();  // closes at once what is still lingering
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

    // Takes the socket over and closes it gracefully.
    void close(socket_t sock, PeerState peer);
    // How many connections it is lingering on.
    std::size_t lingering() const;

private:
    void run();
    void wake() const;
    void closeAll(std::vector<Lingering>& held);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<Lingering> arrived_;  // not yet taken in by the thread
    std::size_t held_ = 0;            // arrived and lingering
    bool stopping_ = false;
    int wakeFd_;
    std::thread thread_;
};

}  // namespace lumesca::share_server
