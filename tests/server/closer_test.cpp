// The closer lingers on answered connections on its own thread: the caller is free at once,
// a connection stays open until its client closes or its time is up, and past its capacity
// the caller lingers itself.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/closer.h"

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

// A connection as the server and its client see it.
struct Connection {
    int server = -1, client = -1;
    Connection() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            server = ends[0];
            client = ends[1];
        }
    }
    ~Connection() { ::close(client); }
    // Whether the server's end is still open: once it is closed, sending to it fails.
    bool serverOpen() const { return ::send(client, "x", 1, MSG_NOSIGNAL) == 1; }
};

template <class Condition>
bool within(std::chrono::milliseconds limit, const Condition& condition) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(Closer, LingersUntilTheClientClosesWithoutHoldingTheCaller) {
    Closer closer(4);
    Connection spoke, silent;
    closer.close(spoke.server, PeerState::Spoke);
    closer.close(silent.server, PeerState::Silent);
    EXPECT_EQ(closer.lingering(), 1u) << "a silent peer is closed at once";
    char byte;
    EXPECT_EQ(recv(spoke.client, &byte, 1, 0), 0) << "the client sees the end of the answer";
    EXPECT_TRUE(spoke.serverOpen()) << "what it still sends is read off";
    EXPECT_FALSE(silent.serverOpen());

    shutdown(spoke.client, SHUT_WR);
    EXPECT_TRUE(within(2s, [&] { return closer.lingering() == 0; }));
}

TEST(Closer, ALingerEndsAtItsTimeOrItsBytesAndWhenTheCloserGoes) {
    struct Case {
        const char* name;
        std::size_t bytesSent;
        bool closerGoes;
    };
    for (const Case& c : {Case{"keeps sending", 0, false}, Case{"sends too much", 1 << 20, false},
                          Case{"closer goes", 0, true}}) {
        std::optional<Closer> closer(std::in_place, 4);
        Connection connection;
        closer->close(connection.server, PeerState::Spoke);
        if (c.closerGoes) closer.reset();
        if (c.bytesSent > 0) {
            const std::string flood(c.bytesSent, 'x');
            for (std::size_t sent = 0; sent < flood.size();) {
                const ssize_t n = ::send(connection.client, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        }
        EXPECT_TRUE(within(2s, [&] { return !connection.serverOpen(); })) << c.name;
    }
}

TEST(Closer, PastItsCapacityTheCallerLingers) {
    Closer closer(1);
    Connection first, second;
    closer.close(first.server, PeerState::Spoke);
    closer.close(second.server, PeerState::Unread);  // waits its moment here, then closes
    EXPECT_EQ(closer.lingering(), 1u);
    EXPECT_FALSE(second.serverOpen());
    EXPECT_TRUE(first.serverOpen());
}

// Connections it cannot wait on are closed, not left open for good with the thread spinning.
TEST(Closer, ConnectionsItCannotWaitOnAreClosed) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    Closer closer(64);
    std::vector<Connection> connections(12);
    rlimit lowered = limit;
    lowered.rlim_cur = 8;  // poll takes no more descriptors than this
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (const Connection& c : connections) closer.close(c.server, PeerState::Spoke);
    const bool closed = within(2s, [&] { return closer.lingering() == 0; });
    setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_TRUE(closed);
    for (const Connection& c : connections) EXPECT_FALSE(c.serverOpen());
}

}  // namespace
}  // namespace lumesca::share_server
