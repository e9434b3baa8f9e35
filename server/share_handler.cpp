#include "server/share_handler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "server/validate.h"

namespace lumesca::share_server {

namespace {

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

void tooMany(httplib::Response& res, const RateLimit& limit, const std::string& reason) {
    res.set_header("Retry-After", std::to_string(limit.window.count()));
    answer(res, 429, reason);
}

}  // namespace

void answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

ShareHandler::ShareHandler(const Config& config, Deliver deliver, LogSink log)
    : maxBodyBytes_(config.maxBodyBytes),
      formLimits_(config.form),
      palettes_(config.palettes),
      mail_(config.mail),
      clientRate_(config.clientRate),
      recipientRate_(config.recipientRate),
      deliver_(std::move(deliver)),
      log_(std::move(log)),
      clients_(config.clientRate),
      recipients_(config.recipientRate),
      shared_(config.rateLimitStore.empty() ? nullptr : std::make_unique<RedisRates>(config.rateLimitStore, log_)),
      tagger_(config.recipientTagSecret) {}

// The shared count when there is one and it answers; this instance's own otherwise.
bool ShareHandler::allowed(RateLimiter& local, std::string_view scope, const std::string& key,
                           const RateLimit& limit, RateLimiter::Clock::time_point now) {
    if (shared_) {
        if (const auto verdict = shared_->allow("lumesca:rate:" + std::string(scope) + ":" + key, limit)) {
            return *verdict;
        }
    }
    return local.allow(key, now);
}

std::string ShareHandler::healthNote() {
    if (!shared_ || shared_->ping()) return {};
    return "rate_limit_store unreachable: limits are this instance's own";
}

void ShareHandler::handle(const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader, AccessRecord& record) {
    const auto now = RateLimiter::Clock::now();
    // Every post counts against its client, refused ones too, so probing costs as much as sending.
    if (!allowed(clients_, "client", record.client, clientRate_, now)) {
        return tooMany(res, clientRate_, "too many shares from this client, try later");
    }
    const auto reject = [&](const Rejection& rejection) { answer(res, rejection.status, rejection.reason); };
    if (auto rejection = bodyProblem(req)) return reject(*rejection);
    auto body = readBody(reader);
    if (const auto* rejection = std::get_if<Rejection>(&body)) return reject(*rejection);
    auto parsed = parseShareForm(std::get<std::string>(body), formLimits_);
    if (const auto* rejection = std::get_if<Rejection>(&parsed)) return reject(*rejection);
    if (auto rejection = validateShareForm(std::get<ShareForm>(parsed))) return reject(*rejection);
    record.recipientTag = tagger_.tag(std::get<ShareForm>(parsed).recipient);
    const auto admitted = admitPalette(std::get<ShareForm>(parsed), palettes_);
    if (const auto* rejection = std::get_if<Rejection>(&admitted)) {
        log_("palette refused: " + rejection->reason);
        return reject(*rejection);
    }
    const ShareForm& form = std::get<ShareForm>(admitted);
    if (!allowed(recipients_, "recipient", tagger_.key(form.recipient), recipientRate_, now)) {
        return tooMany(res, recipientRate_, "too many shares to this address, try later");
    }
    deliverShare(form, res);
}

// What can be refused before the body is read: one that is not a form, or one announced
// too large.
std::optional<Rejection> ShareHandler::bodyProblem(const httplib::Request& req) const {
    if (!isFormContentType(req.get_header_value("Content-Type"))) {
        return Rejection{415, "expected application/x-www-form-urlencoded"};
    }
    return lengthProblem(req, maxBodyBytes_);
}

// Reads at most max_body_bytes, whatever the body announced or however it is chunked.
std::variant<std::string, Rejection> ShareHandler::readBody(const httplib::ContentReader& reader) const {
    std::string body;
    bool tooLarge = false;
    const bool complete = reader([&](const char* data, std::size_t length) {
        tooLarge = body.size() + length > maxBodyBytes_;
        if (!tooLarge) body.append(data, length);
        return !tooLarge;
    });
    if (tooLarge) return Rejection{413, "request body too large"};
    if (!complete) return Rejection{400, "incomplete request body"};
    return body;
}

void ShareHandler::deliverShare(const ShareForm& form, httplib::Response& res) const {
    try {
        deliver_(buildMail(form, mail_, freshStamp()));
    } catch (const std::exception& error) {
        log_(std::string("delivery failed: ") + error.what());
        return answer(res, 503, "could not send the mail now, try later");
    }
    answer(res, 200, "sent");
}

}  // namespace lumesca::share_server
