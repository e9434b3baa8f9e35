// The share endpoint's handling of one post: the input is the request body. The handler's
// answer must agree with parsing and checking the body directly: 200 and exactly one mail
// (of the shape mail_checks.h demands) for an accepted share, the rejection's status and no
// mail otherwise; a body that is not a form is 415, one over the limit 413 however it
// arrives, a second share to the same address within its limit 429, a failed delivery 503.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mail_checks.h"
#include "server/share_handler.h"
#include "server/palette_policy.h"
#include "server/validate.h"

namespace ss = lumesca::share_server;

namespace {

struct Outcome {
    int status = 0;
    std::vector<ss::Mail> mails;
    std::string retryAfter;
    std::string recipientTag;
};

enum class Delivery { Works, Fails };

// One post of body to a fresh handler (a second one too when twice), read in pieces of chunk bytes.
std::vector<Outcome> post(const ss::Config& config, const std::string& body, std::size_t chunk, bool announceLength,
                          const std::string& contentType, Delivery delivery, int times = 1) {
    std::vector<ss::Mail> mails;
    ss::ShareHandler handler(
        config,
        [&](const ss::Mail& mail) {
            if (delivery == Delivery::Fails) throw std::runtime_error("relay down");
            mails.push_back(mail);
        },
        [](const std::string&) {});

    httplib::Request req;
    req.method = "POST";
    req.path = "/tools/email_makeup_list.php";
    req.remote_addr = "127.0.0.1";
    req.headers.emplace("Content-Type", contentType);
    if (announceLength) req.headers.emplace("Content-Length", std::to_string(body.size()));
    const httplib::ContentReader reader(
        [&](const httplib::ContentReceiver& receive) {
            for (std::size_t at = 0; at < body.size(); at += chunk) {
                if (!receive(body.data() + at, std::min(chunk, body.size() - at))) return false;
            }
            return true;
        },
        [](const httplib::MultipartContentHeader&, const httplib::ContentReceiver&) { return false; });

    std::vector<Outcome> outcomes;
    for (int i = 0; i < times; ++i) {
        httplib::Response res;
        ss::AccessRecord record;
        record.client = "127.0.0.1";
        mails.clear();
        handler.handle(req, res, reader, record);
        outcomes.push_back({res.status, mails, res.get_header_value("Retry-After"), record.recipientTag});
    }
    return outcomes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::size_t chunk = 1 + (size == 0 ? 0 : data[size / 2] % 97);
    const bool announce = size % 2 == 0;

    ss::Config config;
    config.recipientRate.count = 1;
    // Other palettes than the catalogue's, so that made-up ones reach the mail too.
    config.palettes = {true, {"shop.example.com"}};
    const auto parsed = ss::parseShareForm(body, config.form);
    std::optional<ss::Rejection> expected;
    std::optional<ss::ShareForm> admitted;
    if (const auto* rejection = std::get_if<ss::Rejection>(&parsed)) {
        expected = *rejection;
    } else if ((expected = ss::validateShareForm(std::get<ss::ShareForm>(parsed)))) {
    } else {
        auto result = ss::admitPalette(std::get<ss::ShareForm>(parsed), config.palettes);
        if (const auto* rejection = std::get_if<ss::Rejection>(&result)) {
            expected = *rejection;
        } else {
            admitted = std::get<ss::ShareForm>(result);
        }
    }

    const std::vector<Outcome> outcomes =
        post(config, body, chunk, announce, "application/x-www-form-urlencoded", Delivery::Works, 2);
    const Outcome& first = outcomes[0];
    if (expected) {
        FUZZ_CHECK(first.status == expected->status, body);
        FUZZ_CHECK(first.mails.empty(), body);
        // Every post counts against its client, but a refused one never against a recipient.
        FUZZ_CHECK(outcomes[1].status == expected->status, body);
    } else {
        const ss::ShareForm& form = *admitted;
        FUZZ_CHECK(first.status == 202, body);
        FUZZ_CHECK(first.mails.size() == 1, body);
        FUZZ_CHECK(!first.recipientTag.empty(), body);
        lumesca::fuzz::checkMail(first.mails[0], form, config.mail);
        // The recipient's limit of one is spent.
        FUZZ_CHECK(outcomes[1].status == 429 && outcomes[1].mails.empty(), body);
        FUZZ_CHECK(outcomes[1].retryAfter == std::to_string(config.recipientRate.window.count()), body);

        const Outcome failed = post(config, body, chunk, announce, "Application/X-WWW-Form-Urlencoded ; charset=UTF-8",
                                    Delivery::Fails)[0];
        FUZZ_CHECK(failed.status == 503 && failed.mails.empty(), body);
    }

    // Not a form: refused before the body is read.
    const Outcome other = post(config, body, chunk, announce, "text/plain; charset=utf-8", Delivery::Works)[0];
    FUZZ_CHECK(other.status == 415 && other.mails.empty(), body);

    // The same body one byte over the limit, announced or not.
    if (size > 0) {
        ss::Config tight = config;
        tight.maxBodyBytes = size - 1;
        for (const bool announced : {true, false}) {
            const Outcome over = post(tight, body, chunk, announced, "application/x-www-form-urlencoded",
                                      Delivery::Works)[0];
            FUZZ_CHECK(over.status == 413 && over.mails.empty(), body);
        }
    }
    return 0;
}
