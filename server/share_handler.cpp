/*
 * Takes a share post through its checks in order of cost and answers at the first that fails. Most
 * steps return either their result or a Rejection, whose status and reason become the answer. Rate
 * limits go through count, which prefers the shared store and falls back to the limiter in memory;
 * it returns where the event was counted, so that acceptShare can give it back in the same place
 * when the mail cannot be kept.
 */
#include "server/share_handler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "server/validate.h"

namespace lumesca::share_server {

namespace {

// When a client whose share could not be kept should try again.
constexpr std::chrono::seconds kRetryAfterUnkept{60};

// Compares the media type alone: "Application/X-WWW-Form-Urlencoded ; charset=UTF-8" loses its
// parameter, its blanks and its capitals and then matches. A missing header arrives as an empty
// string and does not.
bool isFormContentType(const std::string& value) {
    std::string type = value.substr(0, value.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return c == ' ' || c == '\t'; }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type == "application/x-www-form-urlencoded";
}

std::optional<Rejection> lengthProblem(const httplib::Request& req, std::size_t maxBody) {
    // A chunked body announces no length; readBody enforces the limit on it instead.
    if (!req.has_header("Content-Length")) return std::nullopt;
    const std::string value = req.get_header_value("Content-Length");
    unsigned long long length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // from_chars reports overflow through error but stops quietly at the first character that is
    // no digit. For "12x" it yields 12 without an error, and only the end pointer shows the rest.
    if (error != std::errc{} || end != value.data() + value.size()) {
        return Rejection{400, "malformed Content-Length"};
    }
    if (length > maxBody) return Rejection{413, "request body too large"};
    return std::nullopt;
}

// Sends the full window as the time to wait, not what is left of it.
void tooMany(httplib::Response& res, const RateLimit& limit, const std::string& reason) {
    res.set_header("Retry-After", std::to_string(limit.window.count()));
    answer(res, 429, reason);
}

// Where the store keeps one key's count; recipients appear only as their keyed hash.
std::string storeKey(std::string_view scope, const std::string& key) {
    // The scope keeps a client and a recipient with the same key text from sharing one count.
    return "lumesca:rate:" + std::string(scope) + ":" + key;
}

}  // namespace

void answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// Members are initialised in the order the class declares them. log_ comes before shared_, so the
// store is given the member, not the parameter already moved from.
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
std::optional<ShareHandler::Counted> ShareHandler::count(RateLimiter& local, std::string_view scope,
                                                         const std::string& key, const RateLimit& limit,
                                                         RateLimiter::Clock::time_point now) {
    if (shared_) {
        // The outer optional says whether the store answered, the inner bool whether the event is
        // within the limit. A refusal by the store is final; only silence leads on to the local
        // limiter.
        if (const auto verdict = shared_->allow(storeKey(scope, key), limit)) {
            return *verdict ? std::optional{Counted::Shared} : std::nullopt;
        }
    }
    return local.allow(key, now) ? std::optional{Counted::Local} : std::nullopt;
}

void ShareHandler::refund(Counted where, RateLimiter& local, std::string_view scope, const std::string& key) {
    // Counted::Shared implies that shared_ is set. If the store fails to take the refund, the
    // local limiter is left alone, since it never counted this event.
    if (where == Counted::Shared && shared_->refund(storeKey(scope, key))) return;
    if (where == Counted::Local) local.refund(key);
}

std::string ShareHandler::healthNote() const {
    // Pings the store on every call when one is configured, so the note reflects its state now.
    if (!shared_ || shared_->ping()) return {};
    return "rate_limit_store unreachable: limits are this instance's own";
}

void ShareHandler::handle(const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader, AccessRecord& record) {
    // One reading of the clock serves both the client's and the recipient's count.
    const auto now = RateLimiter::Clock::now();
    // Every post counts against its client, refused ones too, so probing costs as much as sending.
    if (!count(clients_, "client", record.client, clientRate_, now)) {
        return tooMany(res, clientRate_, "too many shares from this client, try later");
    }
    const auto reject = [&](const Rejection& rejection) { answer(res, rejection.status, rejection.reason); };
    if (auto rejection = bodyProblem(req)) return reject(*rejection);
    auto body = readBody(reader);
    if (const auto* rejection = std::get_if<Rejection>(&body)) return reject(*rejection);
    auto parsed = parseShareForm(std::get<std::string>(body), formLimits_);
    if (const auto* rejection = std::get_if<Rejection>(&parsed)) return reject(*rejection);
    if (auto rejection = validateShareForm(std::get<ShareForm>(parsed))) return reject(*rejection);
    // Set before the palette and recipient limits are checked, so that a share they refuse still
    // has its tag in the record.
    record.recipientTag = tagger_.tag(std::get<ShareForm>(parsed).recipient);
    const auto admitted = admitPalette(std::get<ShareForm>(parsed), palettes_);
    if (const auto* rejection = std::get_if<Rejection>(&admitted)) {
        log_("palette refused: " + rejection->reason);
        return reject(*rejection);
    }
    // From here on the form is the one admitPalette returned, not the one parsed.
    const ShareForm& form = std::get<ShareForm>(admitted);
    // Counted last, so that a post refused by an earlier check uses up none of the recipient's
    // quota.
    const auto counted = count(recipients_, "recipient", tagger_.key(form.recipient), recipientRate_, now);
    if (!counted) return tooMany(res, recipientRate_, "too many shares to this address, try later");
    acceptShare(form, *counted, res);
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
        // Tested before appending, so body never outgrows the limit: with a limit of 10 and 8
        // bytes held, a piece of 3 is not added. Returning false stops the reader.
        tooLarge = body.size() + length > maxBodyBytes_;
        if (!tooLarge) body.append(data, length);
        return !tooLarge;
    });
    // Must come before the test of complete, because stopping the reader also makes it report
    // failure, and the answer would be 400 instead of 413.
    if (tooLarge) return Rejection{413, "request body too large"};
    if (!complete) return Rejection{400, "incomplete request body"};
    return body;
}

// The recipient's quota counts accepted shares only: one that cannot be kept is given back.
void ShareHandler::acceptShare(const ShareForm& form, Counted counted, httplib::Response& res) {
    try {
        // Composing the mail is inside the try as well, so a failure there also returns the quota
        // and answers 503.
        deliver_(buildMail(form, mail_, freshStamp()));
    } catch (const std::exception& error) {
        // The key is derived again from the same recipient, so it names the entry that handle
        // counted.
        refund(counted, recipients_, "recipient", tagger_.key(form.recipient));
        log_(std::string("cannot keep the mail: ") + error.what());
        res.set_header("Retry-After", std::to_string(kRetryAfterUnkept.count()));
        return answer(res, 503, "could not accept the mail now, try later");
    }
    answer(res, 202, "accepted");
}

}  // namespace lumesca::share_server
