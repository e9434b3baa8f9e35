/*
 * Turns the record of one connection into a single log line of key=value fields, and addresses
 * into keyed hashes that can stand in it. formatAccessLine escapes method and path but puts client
 * and recipientTag in as given, so those must already be fit for a log. A RecipientTagger keeps
 * one key for life, and its tag is the start of its key() for the same address.
 */
#include "server/access_log.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

#include "server/validate.h"

namespace lumesca::share_server {

namespace {

constexpr std::size_t kTagBytes = 4;

std::string isoTime(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// Request paths come from the client: keep them to one printable token of bounded length,
// so that no request can forge or break log lines.
std::string logSafe(std::string_view text) {
    // Counts input bytes: escaping can treble them, to 600 plus the dots.
    constexpr std::size_t kMaxLogField = 200;
    std::string out;
    for (const char ch : text.substr(0, kMaxLogField)) {
        const auto c = static_cast<unsigned char>(ch);
        // A literal % is escaped too: a path holding the text %0A logs as %250A, while a real
        // newline logs as %0A.
        if (c > 0x20 && c < 0x7f && c != '%') {
            out += ch;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    if (text.size() > kMaxLogField) out += "...";
    return out;
}

}  // namespace

LogSink stderrSink() {
    return [](const std::string& line) {
        // One mutex for every copy of the sink, so lines from several threads do not mix.
        static std::mutex mutex;
        const std::lock_guard lock(mutex);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };
}

std::string formatAccessLine(const AccessRecord& record, std::chrono::system_clock::time_point now) {
    std::string line = isoTime(now) + " client=" + record.client + " method=" + logSafe(record.method) +
                       " path=" + logSafe(record.path) + " status=" +
                       (record.status ? std::to_string(record.status) : "-") +
                       " in=" + std::to_string(record.bytesIn) + " out=" + std::to_string(record.bytesOut) +
                       " ms=" + std::to_string(record.elapsed.count());
    if (!record.recipientTag.empty()) line += " rcpt=" + record.recipientTag;
    return line;
}

RecipientTagger::RecipientTagger(std::string secret) : key_(std::move(secret)) {
    if (!key_.empty()) return;
    std::random_device random;
    // Eight words of 32 bits make a 256-bit key.
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t word = random();
        key_.append(reinterpret_cast<const char*>(&word), sizeof word);
    }
}

std::string RecipientTagger::key(std::string_view address) const {
    // Spellings that recipientKey brings to one form share one hash.
    const std::string normal = recipientKey(address);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
              reinterpret_cast<const unsigned char*>(normal.data()), normal.size(), digest, &length)) {
        return "?";
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Eight hex digits, or the lone "?" of a failed hash, which substr leaves as it is.
std::string RecipientTagger::tag(std::string_view address) const { return key(address).substr(0, 2 * kTagBytes); }

}  // namespace lumesca::share_server
