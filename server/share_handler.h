#pragma once
#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "server/access_log.h"
#include "server/config.h"
#include "server/form.h"
#include "server/mime.h"
#include "server/rate_limit.h"
#include "server/redis_rates.h"

namespace lumesca::share_server {

// Keeps one composed mail for delivery; throws std::runtime_error when it could not.
using Deliver = std::function<void(const Mail&)>;

// Sets a short plain-text answer.
void answer(httplib::Response& res, int status, const std::string& text);

// Answers share posts: the client's rate, the body's type and size, the form, the recipient's
// rate, then composes the mail and answers 202 once it is kept for delivery. Nothing is sent
// unless every check passed, and only kept mails count against their recipient. Thread-safe.
class ShareHandler {
public:
    ShareHandler(const Config& config, Deliver deliver, LogSink log);

    // Counts the post against record.client, and fills record's recipient tag once the post
    // named a valid recipient.
    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                AccessRecord& record);

    // What a health check should say beside ok, or empty: limits not shared as configured.
    std::string healthNote() const;

private:
    // Which count took an event: the one shared through the store, or this instance's own.
    enum class Counted { Shared, Local };
    // Where the event was counted, or nothing when it is over the limit.
    std::optional<Counted> count(RateLimiter& local, std::string_view scope, const std::string& key,
                                 const RateLimit& limit, RateLimiter::Clock::time_point now);
    void refund(Counted where, RateLimiter& local, std::string_view scope, const std::string& key);
    std::optional<Rejection> bodyProblem(const httplib::Request& req) const;
    std::variant<std::string, Rejection> readBody(const httplib::ContentReader& reader) const;
    void acceptShare(const ShareForm& form, Counted counted, httplib::Response& res);

    std::size_t maxBodyBytes_;
    FormLimits formLimits_;
    PalettePolicy palettes_;
    MailSettings mail_;
    RateLimit clientRate_;
    RateLimit recipientRate_;
    Deliver deliver_;
    LogSink log_;
    RateLimiter clients_;
    RateLimiter recipients_;
    std::unique_ptr<RedisRates> shared_;  // null: limits kept in memory only
    RecipientTagger tagger_;
};

}  // namespace lumesca::share_server
