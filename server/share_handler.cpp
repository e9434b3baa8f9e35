#include "server/share_handler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "server/validate.h"

namespace lumesca::share_server {

namespace {

// When a client whose share could not be kept should try again.
constexpr std::chrono::seconds kRetryAfterUnkept{60};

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
      mail_(config.mail),
      clientRate_(config.clientRate),
      recipientRate_(config.recipientRate),
      deliver_(std::move(deliver)),
      log_(std::move(log)),
      clients_(config.clientRate),
      recipients_(config.recipientRate) {}

void ShareHandler::handle(const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader, AccessRecord* record) {
    const auto now = RateLimiter::Clock::now();
    // Every post counts against its client, refused ones too, so probing costs as much as sending.
    if (!clients_.allow(req.remote_addr, now)) {
        return tooMany(res, clientRate_, "too many shares from this client, try later");
    }
    const auto reject = [&](const Rejection& rejection) { answer(res, rejection.status, rejection.reason); };
    if (auto rejection = bodyProblem(req)) return reject(*rejection);
    auto body = readBody(reader);
    if (const auto* rejection = std::get_if<Rejection>(&body)) return reject(*rejection);
    auto parsed = parseShareForm(std::get<std::string>(body), formLimits_);
    if (const auto* rejection = std::get_if<Rejection>(&parsed)) return reject(*rejection);
    const ShareForm& form = std::get<ShareForm>(parsed);
    if (auto rejection = validateShareForm(form)) return reject(*rejection);
    if (record) record->recipientTag = tagger_.tag(form.recipient);
    if (!recipients_.allow(recipientKey(form.recipient), now)) {
        return tooMany(res, recipientRate_, "too many shares to this address, try later");
    }
    acceptShare(form, res);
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

void ShareHandler::acceptShare(const ShareForm& form, httplib::Response& res) {
    try {
        deliver_(buildMail(form, mail_, freshStamp()));
    } catch (const std::exception& error) {
        recipients_.refund(recipientKey(form.recipient));
        log_(std::string("cannot keep the mail: ") + error.what());
        res.set_header("Retry-After", std::to_string(kRetryAfterUnkept.count()));
        return answer(res, 503, "could not accept the mail now, try later");
    }
    answer(res, 202, "accepted");
}

}  // namespace lumesca::share_server
