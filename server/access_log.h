#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lumesca::share_server {

// What one connection did, for its line in the log.
struct AccessRecord {
    std::string client = "-";
    std::string method = "-";
    std::string path = "-";
    int status = 0;  // 0: nothing was answered
    std::size_t bytesIn = 0;
    std::size_t bytesOut = 0;
    std::string recipientTag;  // never the address itself
    std::chrono::milliseconds elapsed{0};
};

// Where finished log lines go; the service writes them to stderr.
using LogSink = std::function<void(const std::string& line)>;
LogSink stderrSink();

// "2025-01-31T12:00:00Z client=... method=POST path=/x status=200 in=10 out=20 ms=3 rcpt=1a2b3c4d"
std::string formatAccessLine(const AccessRecord& record, std::chrono::system_clock::time_point now);

// Keyed hashes of addresses, so that abuse of one mailbox shows in the log, yet no address
// can be found by hashing a list of guesses without the key. Instances given one secret tag
// alike; without one, a random key makes tags equal within one run only.
class RecipientTagger {
public:
    explicit RecipientTagger(std::string secret = {});
    // Short, for log lines.
    std::string tag(std::string_view address) const;
    // The whole hash in hex, to count the address by where others may read the counts.
    std::string key(std::string_view address) const;

private:
    std::string key_;
};

}  // namespace lumesca::share_server
