/*
 * Sends a mail through libcurl's SMTP support. deliver() sets up a new handle with the relay's
 * URL, the envelope addresses and the mail text as an upload, then blocks until the transfer ends.
 * During the transfer libcurl calls readUpload() to fetch the text piece by piece. The constructor
 * sets libcurl up for the process first, so no handle is created before that.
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

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The part of the mail still to be sent. It only views the text, so the mail must outlive the
// transfer.
struct Upload {
    std::string_view data;
};

std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    // For 100 bytes and a buffer of 64 the calls return 64, 36 and then 0, which tells libcurl
    // that the upload is complete.
    const std::size_t n = std::min(size * count, upload->data.size());
    std::memcpy(buffer, upload->data.data(), n);
    upload->data.remove_prefix(n);
    return n;
}

void initialiseCurl() {
    static std::once_flag once;
    // When the setup throws, the flag stays unset and the next relay constructed tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("cannot initialise libcurl");
        }
    });
}

}  // namespace

SmtpRelay::SmtpRelay(SmtpSettings settings) : settings_(std::move(settings)) { initialiseCurl(); }

std::string SmtpRelay::url() const {
    const bool ipv6 = settings_.host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + settings_.host + "]" : settings_.host;
    return "smtp://" + host + ":" + std::to_string(settings_.port);
}

void SmtpRelay::deliver(const Mail& mail) const {
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) throw std::runtime_error("cannot create an SMTP transfer");
    const std::string from = "<" + mail.sender + ">";
    const std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, ("<" + mail.recipient + ">").c_str()));
    if (!recipients) throw std::runtime_error("cannot create an SMTP transfer");
    Upload upload{mail.data};
    // Starts empty, so the check after the transfer can tell whether libcurl left a detailed
    // message or the general text is needed.
    char error[CURL_ERROR_SIZE] = {};
    const std::string address = url();

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for timeouts, which do not work reliably with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(settings_.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings_.timeout.count()));
    // CURLUSESSL_ALL makes the transfer fail when TLS cannot be had, instead of going on in clear
    // text.
    if (settings_.starttls) curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!settings_.user.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, settings_.user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl keeps the pointer and does not copy the list, so it must live until the transfer has
    // ended.
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);

    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("SMTP delivery failed: ") +
                                 (error[0] ? error : curl_easy_strerror(result)));
    }
}

}  // namespace lumesca::share_server
