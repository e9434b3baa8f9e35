/*
 * Carries one client connection from its first byte to its close, with poll bounding each wait on
 * the socket. DeadlineStream takes bytes in through receive, which read and receiveHead share, so
 * the deadline, the timed-out flag and the byte count hold however the bytes are fetched. What
 * receiveHead read ahead is handed out again by read before the socket is touched. What the stream
 * sends is noted by record, from which status later takes the code. After the answer, Lingering
 * ends the sending side and drains the client up to a time and a byte limit before the descriptor
 * is closed.
 */
#include "server/connection.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "server/request_head.h"

namespace lumesca::share_server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLingerTime{500};
// A peer answered before anything was read from it may be sending its request just now;
// a moment covers that, where the whole linger would let idle peers hold the workers.
constexpr std::chrono::milliseconds kUnreadPeerWait{50};
constexpr std::size_t kLingerBytes = 256 * 1024;
constexpr std::size_t kStatusLineBytes = 12;  // "HTTP/1.1 200"

// Waits until the socket is ready for events or the time is up; false on a timeout or an
// error, and when `interrupt` (if not -1) becomes readable while the socket is not ready.
bool waitFor(socket_t sock, short events, int timeoutMs, int interrupt = -1) {
    // poll skips an entry with a negative descriptor, so the default interrupt of -1 leaves a
    // plain wait on the socket.
    pollfd entries[2]{{sock, events, 0}, {interrupt, POLLIN, 0}};
    while (true) {
        const int ready = poll(entries, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        // A hang-up or socket error sets revents unasked, so it counts as ready and the caller's
        // next recv or send reports it.
        return ready > 0 && entries[0].revents != 0;
    }
}

int milliseconds(std::chrono::milliseconds duration) {
    // poll takes a negative timeout as no limit, so a time already past becomes 0, which looks
    // once and returns.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, duration.count()));
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

// Sends what it can within the timeout per step; returns how much went out.
std::size_t sendAll(socket_t sock, std::string_view data, std::chrono::milliseconds timeout) {
    std::size_t sent = 0;
    while (sent < data.size() && waitFor(sock, POLLOUT, milliseconds(timeout))) {
        const ssize_t n = ::send(sock, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

// The numeric address of the socket's own end or of its peer.
void socketAddress(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    // On failure ip and port keep what the caller put there; peerAddress relies on this for its
    // "-".
    if ((peer ? getpeername(sock, raw, &length) : getsockname(sock, raw, &length)) != 0) return;
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(raw, length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

}  // namespace

DeadlineStream::DeadlineStream(socket_t sock, const ConnectionTimeouts& timeouts,
                               ConnectionSlots::Slot& slot)
    : sock_(sock), timeouts_(timeouts), slot_(slot), deadline_(Clock::now() + timeouts.request) {}

// Until the first bytes, a recall of the slot ends the wait as a timeout would. Past the
// deadline nothing more is read, however fast the client sends.
bool DeadlineStream::waitReadable() const {
    const auto now = Clock::now();
    if (now >= deadline_) return false;
    // Rounded up, or the last fraction of a millisecond would become a wait of 0. With the default
    // timeouts, 12 s into the request 3000 ms are left, so the wait is 3000 ms and not the 5000 ms
    // of a read.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
    const int recall = bytesRead_ == 0 ? slot_.recallFd() : -1;
    return waitFor(sock_, POLLIN, milliseconds(std::min(left, timeouts_.read)), recall);
}

bool DeadlineStream::is_readable() const {
    return replayed_ < received_.size() || (!timedOut_ && waitReadable());
}

bool DeadlineStream::is_writable() const {
    return waitFor(sock_, POLLOUT, milliseconds(timeouts_.write));
}

ssize_t DeadlineStream::read(char* ptr, std::size_t size) {
    // A read that starts in the buffer ends with it rather than wait for more: 10 bytes left and a
    // size of 100 give 10.
    if (replayed_ < received_.size()) {
        const std::size_t n = received_.copy(ptr, size, replayed_);
        replayed_ += n;
        return static_cast<ssize_t>(n);
    }
    return receive(ptr, size);
}

std::optional<std::string_view> DeadlineStream::receiveHead(std::size_t maxBytes) {
    constexpr std::size_t kChunk = 4096;
    while (true) {
        const std::size_t end = headEnd(received_);
        // Tested before the size limit, so a head of exactly maxBytes is still accepted. The view
        // points into received_ and may dangle once that grows.
        if (end != std::string_view::npos && end <= maxBytes) return std::string_view(received_).substr(0, end);
        if (received_.size() >= maxBytes) {
            headTooLarge_ = true;
            return std::nullopt;
        }
        const std::size_t old = received_.size();
        // Never holds more than maxBytes: with a limit of 10000 and 8192 bytes held, the next
        // receive may take 1808.
        received_.resize(old + std::min(kChunk, maxBytes - old));
        const ssize_t n = receive(received_.data() + old, received_.size() - old);
        // Cuts the buffer back to what arrived, also after a failure, so that received() shows no
        // padding.
        received_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0) return std::nullopt;
    }
}

ssize_t DeadlineStream::receive(char* ptr, std::size_t size) {
    if (timedOut_) return -1;
    if (!waitReadable()) {
        // A read timeout, the deadline and a recalled slot all end here, and the flag stays set. A
        // client that closes or a recv that fails does not set it.
        timedOut_ = true;
        return -1;
    }
    ssize_t n;
    do {
        n = recv(sock_, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return n;
    // Has to run while the count is still 0; once it grows, waitReadable no longer watches the
    // recall descriptor.
    if (bytesRead_ == 0) slot_.spoke();
    bytesRead_ += static_cast<std::size_t>(n);
    return n;
}

ssize_t DeadlineStream::write(const char* ptr, std::size_t size) {
    // Claims success so that the HTTP layer finishes without an error. bytesWritten_ stays
    // unchanged, which tells answerTimeout whether an answer had already begun.
    if (timedOut_) return static_cast<ssize_t>(size);
    const std::size_t sent = sendAll(sock_, {ptr, size}, timeouts_.write);
    record({ptr, sent});
    return sent == 0 ? -1 : static_cast<ssize_t>(sent);
}

void DeadlineStream::record(std::string_view sent) {
    // The status line may go out in pieces: after "HTTP/1." only the first 5 bytes of "1 200 OK"
    // are added.
    if (head_.size() < kStatusLineBytes) head_ += sent.substr(0, kStatusLineBytes - head_.size());
    bytesWritten_ += sent.size();
}

void DeadlineStream::answerTimeout() {
    // Once part of an answer is out, a 408 would land in the middle of it.
    if (bytesWritten_ == 0) answerPlain(408, "request timed out");
}

void DeadlineStream::answerPlain(int status, std::string_view body) {
    const std::string answer = plainAnswer(status, body);
    // Goes round write, which would drop this answer once the request has timed out.
    record(std::string_view(answer).substr(0, sendAll(sock_, answer, timeouts_.write)));
}

int DeadlineStream::status() const {
    if (head_.size() < kStatusLineBytes || head_.compare(0, 5, "HTTP/") != 0) return 0;
    // The code starts at byte 9, so atoi reads "408" from "HTTP/1.1 408".
    return std::atoi(head_.c_str() + kStatusLineBytes - 3);
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    socketAddress(sock_, true, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
    socketAddress(sock_, false, ip, port);
}

std::string plainAnswer(int status, std::string_view body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

void answerBusy(socket_t sock, std::chrono::milliseconds writeTimeout) {
    sendAll(sock, plainAnswer(503, "server busy, try again later"), writeTimeout);
}

Lingering::Lingering(socket_t sock, PeerState peer) : sock_(sock), peer_(peer), start_(Clock::now()) {
    shutdown(sock, SHUT_WR);
}

Clock::time_point Lingering::until() const {
    // Counted from the start and not from the last bytes, so a client that keeps sending cannot
    // prolong the linger.
    switch (peer_) {
        case PeerState::Spoke: return start_ + kLingerTime;
        case PeerState::Unread: return start_ + kUnreadPeerWait;
        case PeerState::Silent: break;
    }
    return start_;
}

bool Lingering::readOff() {
    char buffer[4096];
    ssize_t n;
    do {
        n = recv(sock_, buffer, sizeof buffer, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    drained_ += static_cast<std::size_t>(n);
    peer_ = PeerState::Spoke;  // its request may be on its way: the whole linger follows
    return drained_ < kLingerBytes;
}

void Lingering::close() const { ::close(sock_); }

int millisecondsUntil(Clock::time_point until) {
    return milliseconds(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()));
}

void closeGracefully(socket_t sock, PeerState peer) {
    Lingering lingering(sock, peer);
    // The end is asked for anew each round because readOff may move it. For a silent peer the
    // first wait is 0 ms, yet bytes that are already there still bring on the whole linger.
    while (waitFor(sock, POLLIN, millisecondsUntil(lingering.until())) && lingering.readOff()) {
    }
    lingering.close();
}

std::string peerAddress(socket_t sock) {
    std::string ip = "-";
    int port = 0;
    socketAddress(sock, true, ip, port);
    return ip;
}

}  // namespace lumesca::share_server
