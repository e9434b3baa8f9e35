#pragma once
#include <httplib.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "server/access_log.h"
#include "server/config.h"
#include "server/form.h"
#include "server/mime.h"
#include "server/rate_limit.h"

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

    // Fills record's recipient tag once the post named a valid recipient; record may be null.
    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                AccessRecord* record);

private:
    std::optional<Rejection> bodyProblem(const httplib::Request& req) const;
    std::variant<std::string, Rejection> readBody(const httplib::ContentReader& reader) const;
    void acceptShare(const ShareForm& form, httplib::Response& res);

    std::size_t maxBodyBytes_;
    FormLimits formLimits_;
    MailSettings mail_;
    RateLimit clientRate_;
    RateLimit recipientRate_;
    Deliver deliver_;
    LogSink log_;
    RateLimiter clients_;
    RateLimiter recipients_;
    RecipientTagger tagger_;
};

}  // namespace lumesca::share_server
