#include "server/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <stdexcept>

#include "server/closer.h"
#include "server/connection.h"
#include "server/request_head.h"
#include "server/share_handler.h"

namespace lumesca::share_server {

namespace {

using Clock = std::chrono::steady_clock;

// Workers beyond max_connections, so that connections over the limit are still answered
// (503) instead of waiting in the queue.
constexpr std::size_t kSpareWorkers = 2;
// How long a connection over the limit waits for the slot of a silent holder before it is
// answered 503: the holder gives it up within a moment, unless its first bytes come just then.
constexpr std::chrono::milliseconds kSlotWait{250};
// Answered connections lingering at once on the closer's thread, well within the open files
// a process may have; past that, workers linger themselves.
constexpr std::size_t kMaxLingering = 256;

// The record of the connection this worker serves, for the handlers to fill in.
thread_local AccessRecord* currentRecord = nullptr;

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

class ShareServer::Http : public httplib::Server {
public:
    Http(const Config& config, Delivery delivery, LogSink log);

    const Config& config() const { return config_; }
    // httplib listens with a backlog of 5: a burst of clients would wait out SYN retries
    // (seconds) instead of being answered, 503 if need be, at once.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

private:
    bool process_and_close_socket(socket_t sock) override;
    void serveRequest(socket_t sock, ConnectionSlots::Slot& slot, AccessRecord& record);
    bool acceptHead(DeadlineStream& stream, AccessRecord& record) const;
    HandlerResponse route(const httplib::Request& req, httplib::Response& res) const;
    void answerHealth(httplib::Response& res) const;

    Config config_;
    LogSink log_;
    std::function<std::vector<std::string>()> problems_;
    ShareHandler share_;
    ConnectionSlots slots_;
    Closer closer_{kMaxLingering};
};

ShareServer::Http::Http(const Config& config, Delivery delivery, LogSink log)
    : config_(config),
      log_(log),
      problems_(std::move(delivery.problems)),
      share_(config, std::move(delivery.accept), std::move(log)),
      slots_(config.maxConnections) {
    new_task_queue = [workers = config.maxConnections + kSpareWorkers] {
        return new httplib::ThreadPool(workers);
    };
    set_read_timeout(config.timeouts.read);
    set_write_timeout(config.timeouts.write);
    set_payload_max_length(config.maxBodyBytes);
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return route(req, res);
    });
    Get(kHealthPath, [this](const httplib::Request&, httplib::Response& res) { answerHealth(res); });
    Post(kSharePath, [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
        share_.handle(req, res, reader, *currentRecord);
    });
    set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        log_("internal error: " + describe(error));
        answer(res, 500, "internal error");
    });
}

// httplib hands each accepted socket here. Taking over from it gives the request deadline,
// the connection limit and the 408 that httplib's own stream cannot provide.
bool ShareServer::Http::process_and_close_socket(socket_t sock) {
    const auto started = Clock::now();
    AccessRecord record;
    record.client = peerAddress(sock);
    PeerState peer = PeerState::Unread;
    if (const auto slot = slots_.acquire(kSlotWait)) {
        serveRequest(sock, *slot, record);
        peer = record.bytesIn != 0 ? PeerState::Spoke : PeerState::Silent;
    } else {
        answerBusy(sock, config_.timeouts.write);
        record.status = 503;
    }
    record.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    if (record.status != 0 || record.bytesIn != 0) {
        log_(formatAccessLine(record, std::chrono::system_clock::now()));
    }
    closer_.close(sock, peer);
    return true;
}

// One request per connection: the app posts once per share, and a connection that cannot
// be kept open cannot be held open by an idle client either.
void ShareServer::Http::serveRequest(socket_t sock, ConnectionSlots::Slot& slot, AccessRecord& record) {
    DeadlineStream stream(sock, config_.timeouts, slot);
    if (acceptHead(stream, record)) {
        currentRecord = &record;
        bool closed = false;
        try {
            process_request(stream, true, closed, nullptr);
        } catch (...) {
            log_("internal error: " + describe(std::current_exception()));
        }
        currentRecord = nullptr;
    }
    if (stream.timedOut()) stream.answerTimeout();
    record.status = stream.status();
    record.bytesIn = stream.bytesRead();
    record.bytesOut = stream.bytesWritten();
}

// Reads the head and checks it before the HTTP layer parses it again; answers what it
// refuses. True when the request is for the HTTP layer to serve.
bool ShareServer::Http::acceptHead(DeadlineStream& stream, AccessRecord& record) const {
    const auto text = stream.receiveHead(kMaxHeadBytes);
    if (!text) {
        if (stream.headTooLarge()) {
            const int status = oversizeStatus(stream.received());
            stream.answerPlain(status, status == 414 ? "request line too long" : "request header fields too large");
        }
        return false;
    }
    const HeadResult parsed = parseRequestHead(*text);
    if (const auto* head = std::get_if<RequestHead>(&parsed)) {
        record.method = head->method;
        record.path = head->target.substr(0, head->target.find('?'));
        record.client = clientAddress(record.client, head->values("X-Forwarded-For"), config_.trustedProxies);
    }
    if (const auto* rejection = std::get_if<Rejection>(&parsed)) {
        stream.answerPlain(rejection->status, rejection->reason);
        return false;
    }
    return true;
}

httplib::Server::HandlerResponse ShareServer::Http::route(const httplib::Request& req,
                                                          httplib::Response& res) const {
    if (currentRecord) {
        currentRecord->method = req.method;
        currentRecord->path = req.path;
    }
    const bool isShare = req.path == kSharePath;
    const bool isHealth = req.path == kHealthPath;
    if (!isShare && !isHealth) {
        answer(res, 404, "not found");
        return HandlerResponse::Handled;
    }
    const bool allowed = isShare ? req.method == "POST" : (req.method == "GET" || req.method == "HEAD");
    if (allowed) return HandlerResponse::Unhandled;
    res.set_header("Allow", isShare ? "POST" : "GET, HEAD");
    answer(res, 405, "method not allowed");
    return HandlerResponse::Handled;
}

// 200 "ok" only while mails can be kept and can leave; otherwise 503 naming each problem.
// Limits kept in memory while their store is away still guard the instance: it serves on,
// and says so beside the ok, where a problem with keeping or sending mail makes it 503.
void ShareServer::Http::answerHealth(httplib::Response& res) const {
    const std::vector<std::string> problems = problems_();
    std::string text;
    for (const auto& problem : problems) text += (text.empty() ? "" : "\n") + problem;
    const std::string note = share_.healthNote();
    if (problems.empty()) return answer(res, 200, note.empty() ? "ok" : "ok; " + note);
    answer(res, 503, note.empty() ? text : text + "\n" + note);
}

ShareServer::ShareServer(const Config& config, Delivery delivery, LogSink log)
    : http_(std::make_unique<Http>(config, std::move(delivery), std::move(log))) {}

ShareServer::~ShareServer() {
    stop();
    if (thread_.joinable()) thread_.join();
}

int ShareServer::bind() {
    const ListenAddress& listen = http_->config().listen;
    const int port = listen.port == 0 ? http_->bind_to_any_port(listen.host)
                                      : (http_->bind_to_port(listen.host, listen.port) ? listen.port : -1);
    if (port <= 0) {
        throw std::runtime_error("cannot listen on " + listen.host + ":" + std::to_string(listen.port));
    }
    http_->widenBacklog();
    return port;
}

void ShareServer::serve() { http_->listen_after_bind(); }

int ShareServer::start() {
    const int port = bind();
    thread_ = std::thread([this] { serve(); });
    return port;
}

void ShareServer::stop() { http_->stop(); }

}  // namespace lumesca::share_server
