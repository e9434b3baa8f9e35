#include "server/server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <variant>

#include "server/connection.h"
#include "server/outbox.h"
#include "server/smtp.h"
#include "server/validate.h"

namespace lumesca::share_server {

namespace {

using Clock = std::chrono::steady_clock;

// Workers beyond max_connections, so that connections over the limit are still answered
// (503) at once instead of waiting in the queue.
constexpr std::size_t kSpareWorkers = 2;

// The record of the connection this worker serves, for the handlers to fill in.
thread_local AccessRecord* currentRecord = nullptr;

void answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void answer(httplib::Response& res, const Rejection& rejection) {
    answer(res, rejection.status, rejection.reason);
}

bool isFormContentType(const std::string& value) {
    std::string type = value.substr(0, value.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return c == ' ' || c == '\t'; }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type == "application/x-www-form-urlencoded";
}

std::optional<Rejection> lengthProblem(const httplib::Request& req, std::size_t maxBody) {
    if (!req.has_header("Content-Length")) return std::nullopt;
    const std::string value = req.get_header_value("Content-Length");
    unsigned long long length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error != std::errc{} || end != value.data() + value.size()) {
        return Rejection{400, "malformed Content-Length"};
    }
    if (length > maxBody) return Rejection{413, "request body too large"};
    return std::nullopt;
}

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Counts the connections being served; a slot is refused past the limit.
class ConnectionSlot {
public:
    ConnectionSlot(std::atomic<std::size_t>& active, std::size_t limit)
        : active_(active), held_(active.fetch_add(1) < limit) {
        if (!held_) active_.fetch_sub(1);
    }
    ~ConnectionSlot() {
        if (held_) active_.fetch_sub(1);
    }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    bool held() const { return held_; }

private:
    std::atomic<std::size_t>& active_;
    bool held_;
};

}  // namespace

class ShareServer::Http : public httplib::Server {
public:
    Http(const Config& config, Deliver deliver, LogSink log);

    const Config& config() const { return config_; }
    const LogSink& log() const { return log_; }

private:
    bool process_and_close_socket(socket_t sock) override;
    void serveRequest(socket_t sock, AccessRecord& record);
    HandlerResponse route(const httplib::Request& req, httplib::Response& res) const;
    void share(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    std::optional<Rejection> admit(const httplib::Request& req, Clock::time_point now);
    std::variant<std::string, Rejection> readBody(const httplib::ContentReader& reader) const;
    void deliverShare(const ShareForm& form, httplib::Response& res);
    void tooMany(httplib::Response& res, const RateLimit& limit, const std::string& reason) const;

    Config config_;
    Deliver deliver_;
    LogSink log_;
    RateLimiter clients_;
    RateLimiter recipients_;
    RecipientTagger tagger_;
    std::atomic<std::size_t> active_{0};
};

ShareServer::Http::Http(const Config& config, Deliver deliver, LogSink log)
    : config_(config),
      deliver_(std::move(deliver)),
      log_(std::move(log)),
      clients_(config.clientRate),
      recipients_(config.recipientRate) {
    new_task_queue = [workers = config.maxConnections + kSpareWorkers] {
        return new httplib::ThreadPool(workers);
    };
    set_read_timeout(config.timeouts.read);
    set_write_timeout(config.timeouts.write);
    set_payload_max_length(config.maxBodyBytes);
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return route(req, res);
    });
    Get(kHealthPath, [](const httplib::Request&, httplib::Response& res) { answer(res, 200, "ok"); });
    Post(kSharePath, [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) { share(req, res, reader); });
    set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        log_("internal error: " + describe(error));
        answer(res, 500, "internal error");
    });
}

bool ShareServer::Http::process_and_close_socket(socket_t sock) {
    const auto started = Clock::now();
    AccessRecord record;
    record.client = peerAddress(sock);
    {
        const ConnectionSlot slot(active_, config_.maxConnections);
        if (slot.held()) {
            serveRequest(sock, record);
        } else {
            answerBusy(sock, config_.timeouts.write);
            record.status = 503;
        }
    }
    closeGracefully(sock);
    record.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    if (record.status != 0 || record.bytesIn != 0) {
        log_(formatAccessLine(record, std::chrono::system_clock::now()));
    }
    return true;
}

// One request per connection: the app posts once per share, and a connection that cannot
// be kept open cannot be held open by an idle client either.
void ShareServer::Http::serveRequest(socket_t sock, AccessRecord& record) {
    DeadlineStream stream(sock, config_.timeouts);
    currentRecord = &record;
    bool closed = false;
    try {
        process_request(stream, true, closed, nullptr);
    } catch (...) {
        log_("internal error: " + describe(std::current_exception()));
    }
    currentRecord = nullptr;
    if (stream.timedOut()) stream.answerTimeout();
    record.status = stream.status();
    record.bytesIn = stream.bytesRead();
    record.bytesOut = stream.bytesWritten();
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

void ShareServer::Http::share(const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
    const auto now = Clock::now();
    if (auto rejection = admit(req, now)) return answer(res, *rejection);
    auto body = readBody(reader);
    if (const auto* rejection = std::get_if<Rejection>(&body)) return answer(res, *rejection);
    auto parsed = parseShareForm(std::get<std::string>(body), config_.form);
    if (const auto* rejection = std::get_if<Rejection>(&parsed)) return answer(res, *rejection);
    const ShareForm& form = std::get<ShareForm>(parsed);
    if (auto rejection = validateShareForm(form)) return answer(res, *rejection);
    if (currentRecord) currentRecord->recipientTag = tagger_.tag(form.recipient);
    if (!recipients_.allow(recipientKey(form.recipient), now)) {
        return tooMany(res, config_.recipientRate, "too many shares to this address, try later");
    }
    deliverShare(form, res);
}

// What can be refused before the body is read: a client over its rate, a body that is not
// a form, or one announced too large.
std::optional<Rejection> ShareServer::Http::admit(const httplib::Request& req, Clock::time_point now) {
    if (!clients_.allow(req.remote_addr, now)) {
        return Rejection{429, "too many shares from this client, try later"};
    }
    if (!isFormContentType(req.get_header_value("Content-Type"))) {
        return Rejection{415, "expected application/x-www-form-urlencoded"};
    }
    return lengthProblem(req, config_.maxBodyBytes);
}

std::variant<std::string, Rejection> ShareServer::Http::readBody(const httplib::ContentReader& reader) const {
    std::string body;
    bool tooLarge = false;
    const bool complete = reader([&](const char* data, std::size_t length) {
        tooLarge = body.size() + length > config_.maxBodyBytes;
        if (!tooLarge) body.append(data, length);
        return !tooLarge;
    });
    if (tooLarge) return Rejection{413, "request body too large"};
    if (!complete) return Rejection{400, "incomplete request body"};
    return body;
}

void ShareServer::Http::deliverShare(const ShareForm& form, httplib::Response& res) {
    try {
        deliver_(buildMail(form, config_.mail, freshStamp()));
    } catch (const std::exception& error) {
        log_(std::string("delivery failed: ") + error.what());
        return answer(res, 503, "could not send the mail now, try later");
    }
    answer(res, 200, "sent");
}

void ShareServer::Http::tooMany(httplib::Response& res, const RateLimit& limit,
                                const std::string& reason) const {
    res.set_header("Retry-After", std::to_string(limit.window.count()));
    answer(res, 429, reason);
}

Deliver makeDelivery(const Config& config) {
    if (config.delivery == DeliveryMode::Smtp) {
        auto relay = std::make_shared<SmtpRelay>(config.smtp);
        return [relay](const Mail& mail) { relay->deliver(mail); };
    }
    auto outbox = std::make_shared<Outbox>(config.outbox);
    return [outbox](const Mail& mail) { outbox->deliver(mail); };
}

ShareServer::ShareServer(const Config& config, Deliver deliver, LogSink log)
    : http_(std::make_unique<Http>(config, std::move(deliver), std::move(log))) {}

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
