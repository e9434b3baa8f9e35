#pragma once
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "server/connection_slots.h"

namespace lumesca::share_server {

struct ConnectionTimeouts {
    std::chrono::milliseconds read{5000};      // longest wait for the next bytes
    std::chrono::milliseconds request{15000};  // longest time to receive the whole request
    std::chrono::milliseconds write{5000};     // longest wait to send the next bytes
};

// The socket stream of one request. Each read waits at most the read timeout, and all reads
// together end at the request deadline, so a client that trickles bytes is cut off as surely
// as one that stalls. Once the request has timed out, whatever the HTTP layer would still
// answer is dropped: the connection owner answers 408 itself (see answerTimeout). Until its
// first bytes, the connection gives up as on a timeout when its slot is called back.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, const ConnectionTimeouts& timeouts, ConnectionSlots::Slot& slot);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return sock_; }

    // Reads until the request's head is complete, keeping what it read to be read again.
    // Returns the head, or nothing when the client closed, timed out or passed maxBytes
    // first (then headTooLarge()).
    std::optional<std::string_view> receiveHead(std::size_t maxBytes);
    bool headTooLarge() const { return headTooLarge_; }
    std::string_view received() const { return received_; }

    bool timedOut() const { return timedOut_; }
    void answerTimeout();
    // Sends a whole plain answer of its own.
    void answerPlain(int status, std::string_view body);

    std::size_t bytesRead() const { return bytesRead_; }
    std::size_t bytesWritten() const { return bytesWritten_; }
    int status() const;  // of the answer sent, 0 before one was

private:
    bool waitReadable() const;
    ssize_t receive(char* ptr, std::size_t size);
    void record(std::string_view sent);

    socket_t sock_;
    ConnectionTimeouts timeouts_;
    ConnectionSlots::Slot& slot_;
    std::chrono::steady_clock::time_point deadline_;
    bool timedOut_ = false;
    bool headTooLarge_ = false;
    std::string received_;  // read ahead by receiveHead, read again from replayed_ on
    std::size_t replayed_ = 0;
    std::size_t bytesRead_ = 0;
    std::size_t bytesWritten_ = 0;
    std::string head_;  // the first bytes of the answer, for its status
};

// A complete "Connection: close" answer with a short plain-text body, for answers given
// outside the HTTP layer.
std::string plainAnswer(int status, std::string_view body);

// Sends the answer to a connection that is over the limit, without reading from it.
void answerBusy(socket_t sock, std::chrono::milliseconds writeTimeout);

enum class PeerState {
    Spoke,   // sent bytes that were read
    Silent,  // sent nothing while it was read from
    Unread,  // answered without reading from it
};

// A connection closing after its answer went out. Sending stops at once; what the client
// still sends is read off for a short while, so that unread request bytes do not turn the
// close into a reset that could destroy the answer before the client read it. A silent peer
// has nothing to lose and is not waited for; an unread one only for a moment.
class Lingering {
public:
    Lingering(socket_t sock, PeerState peer);
    socket_t socket() const { return sock_; }
    // When the wait for the client ends.
    std::chrono::steady_clock::time_point until() const;
    // Reads off what the client sent, without waiting; false once there is nothing more to
    // wait for: it closed, failed, or sent more than a linger reads.
    bool readOff();
    void close() const;

private:
    socket_t sock_;
    PeerState peer_;
    std::chrono::steady_clock::time_point start_;
    std::size_t drained_ = 0;
};

// Milliseconds from now until then, rounded up; 0 once it has passed.
int millisecondsUntil(std::chrono::steady_clock::time_point until);

// Lingers on the calling thread, then closes.
void closeGracefully(socket_t sock, PeerState peer);

std::string peerAddress(socket_t sock);

}  // namespace lumesca::share_server
