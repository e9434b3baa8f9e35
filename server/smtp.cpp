/*
 * Sends composed mails to an SMTP relay through libcurl and checks that the relay answers. Both
 * send and check build a Transfer of their own, which owns the libcurl handle and the data its
 * options point to, so calls share nothing but the relay's settings. A failed conversation comes
 * back as text, which send sorts into permanent or temporary by the relay's last reply; failing to
 * set one up throws std::runtime_error.
 */
#include "server/smtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace lumesca::share_server {

namespace {

// Held in a unique_ptr, the handle is released even when Transfer's constructor throws after
// creating it.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// The part of the mail not yet handed to libcurl. It owns nothing, so the mail must outlive the
// transfer.
struct Upload {
    std::string_view data;
};

// libcurl calls this until it returns 0, which marks the end of the data. With 10 bytes left and
// room for 4, the calls return 4, 4, 2 and 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, upload->data.size());
    std::memcpy(buffer, upload->data.data(), n);
    upload->data.remove_prefix(n);
    return n;
}

// Claims to have used every byte, as any other count makes libcurl fail the transfer. Without a
// callback the reply would go to standard output.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// If the initialisation throws, call_once leaves the flag unset and the next caller tries again.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("cannot initialise libcurl");
        }
    });
}

// An IPv6 address needs brackets, or its colons would run into the one before the port: "::1"
// becomes "[::1]".
std::string bracketed(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// One SMTP conversation with the relay, set up as every delivery and check needs it.
class Transfer {
public:
    explicit Transfer(const SmtpSettings& settings) : handle_(curl_easy_init()) {
        if (!handle_) throw std::runtime_error("cannot create an SMTP transfer");
        const std::string name = settings.tlsName.empty() ? settings.host : settings.tlsName;
        const std::string port = std::to_string(settings.port);
        // The URL's path is the EHLO name; its host is the name TLS verifies, reached at
        // smtp_host when the two differ.
        url_ = "smtp://" + bracketed(name) + ":" + port + "/" +
               (settings.heloName.empty() ? "localhost" : settings.heloName);
        if (name != settings.host) {
            // An entry reads "name:port:host:port". With TLS name "mail", host "relay" and port 25
            // it is "mail:25:relay:25": connect to relay, but verify mail. libcurl keeps only a
            // pointer to the list, so connectTo_ holds it for the life of the handle.
            connectTo_.reset(curl_slist_append(nullptr, (bracketed(name) + ":" + port + ":" +
                                                         bracketed(settings.host) + ":" + port).c_str()));
            set(CURLOPT_CONNECT_TO, connectTo_.get());
        }
        // libcurl expects a long here, and takes a CURLOPT_TIMEOUT of 0 as no limit at all.
        const long seconds = static_cast<long>(settings.timeout.count());
        set(CURLOPT_URL, url_.c_str());
        set(CURLOPT_PROTOCOLS_STR, "smtp");
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, error_);
        // The whole conversation, the reply after the data included, within the timeout.
        set(CURLOPT_TIMEOUT, seconds);
        set(CURLOPT_CONNECTTIMEOUT, seconds);
        set(CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
        // CURLUSESSL_ALL fails the transfer when the relay does not offer TLS, rather than going
        // on in clear text.
        if (settings.starttls) set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        if (!settings.caFile.empty()) set(CURLOPT_CAINFO, settings.caFile.c_str());
        if (!settings.user.empty()) {
            set(CURLOPT_USERNAME, settings.user.c_str());
            set(CURLOPT_PASSWORD, settings.password.c_str());
        }
    }

    // curl_easy_setopt is variadic and converts nothing, so the caller must pass the exact type an
    // option expects: 1L, not 1, for a numeric one.
    template <typename Value>
    void set(CURLoption option, Value value) {
        curl_easy_setopt(handle_.get(), option, value);
    }

    // The failure's reason, or none.
    std::optional<std::string> perform() {
        result_ = curl_easy_perform(handle_.get());
        if (result_ == CURLE_OK) return std::nullopt;
        // libcurl does not fill the buffer for every failure; the general text for the code stands
        // in when it is empty.
        return std::string(error_[0] ? error_ : curl_easy_strerror(result_));
    }

    CURLcode result() const { return result_; }
    // Stays 0 when the relay never replied, for instance because no connection was made.
    long lastReply() const {
        long code = 0;
        curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

private:
    Easy handle_;
    List connectTo_;
    std::string url_;
    // libcurl writes here through the pointer set in the constructor, so a Transfer must stay
    // where it was built.
    char error_[CURL_ERROR_SIZE] = {};
    CURLcode result_ = CURLE_OK;
};

// A reply of 550 is final, while 451, or 0 for no reply, is worth another try. A denied login is
// left out although its code is often in the 500s: it concerns the relay's account, not this mail.
bool refusedForGood(CURLcode result, long reply) {
    return reply >= 500 && reply < 600 && result != CURLE_LOGIN_DENIED;
}

}  // namespace

SmtpRelay::SmtpRelay(SmtpSettings settings) : settings_(std::move(settings)) { initialiseCurl(); }

std::string SmtpRelay::describe() const { return bracketed(settings_.host) + ":" + std::to_string(settings_.port); }

SendResult SmtpRelay::send(const Mail& mail) const {
    Transfer transfer(settings_);
    const std::string from = "<" + mail.sender + ">";
    // libcurl does not copy this list either, so it has to live until perform returns.
    const List recipients(curl_slist_append(nullptr, ("<" + mail.recipient + ">").c_str()));
    if (!recipients) throw std::runtime_error("cannot create an SMTP transfer");
    // readUpload shrinks this view as it goes, so it serves a single transfer.
    Upload upload{mail.data};
    transfer.set(CURLOPT_MAIL_FROM, from.c_str());
    transfer.set(CURLOPT_MAIL_RCPT, recipients.get());
    transfer.set(CURLOPT_UPLOAD, 1L);
    transfer.set(CURLOPT_READFUNCTION, readUpload);
    transfer.set(CURLOPT_READDATA, &upload);
    const auto problem = transfer.perform();
    if (!problem) return {};
    const bool permanent = refusedForGood(transfer.result(), transfer.lastReply());
    return {permanent ? SendResult::Kind::Permanent : SendResult::Kind::Temporary, *problem};
}

std::optional<std::string> SmtpRelay::check() const {
    Transfer transfer(settings_);
    // With neither recipient nor upload, libcurl connects, sets up TLS and logs in as configured,
    // then sends this command. The check thus covers all that a delivery needs before its first
    // mail command.
    transfer.set(CURLOPT_CUSTOMREQUEST, "NOOP");
    transfer.set(CURLOPT_WRITEFUNCTION, discard);
    return transfer.perform();
}

}  // namespace lumesca::share_server
