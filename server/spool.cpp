/*
 * Keeps each accepted mail as one file on disk, sender and recipient lines in front of the
 * message, until it is delivered or given up. The name returned on storing is the handle for
 * loading, removing or failing the mail, and its leading number gives the queue its order. An
 * exclusive lock on the directory is held for the object's whole life. Changes of name are
 * followed by directory syncs, so a crash does not undo them.
 */
#include "server/spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace lumesca::share_server {

namespace {

// A spooled file: "from <sender>\nto <recipient>\n\n" and then the message. Validated
// addresses hold no line breaks.
std::string withEnvelope(const Mail& mail) {
    return "from " + mail.sender + "\nto " + mail.recipient + "\n\n" + mail.data;
}

// On a mismatch text stays untouched and the result is empty, just as for an empty value. The
// subtraction cannot wrap, because the prefixes passed hold no line break.
std::string_view takeLine(std::string_view& text, std::string_view prefix) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || text.substr(0, prefix.size()) != prefix) return {};
    const std::string_view value = text.substr(prefix.size(), end - prefix.size());
    text.remove_prefix(end + 1);
    return value;
}

}  // namespace

Spool::Spool(std::filesystem::path dir) : box_(std::move(dir)) {
    const std::filesystem::path lock = box_.dir() / "lock";
    lock_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0) throw std::runtime_error("cannot open " + lock.string() + ": " + std::strerror(errno));
    // Released by the kernel however the process ends, kill -9 included.
    if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        close(lock_);
        throw std::runtime_error("the spool " + box_.dir().string() + " is in use by another server");
    }
    makeDirectory(failedDir());
    // Only after the lock is held: before that, these files could be another server's half-written
    // mails.
    for (const auto& entry : std::filesystem::directory_iterator(box_.dir() / "tmp")) {
        std::filesystem::remove(entry.path());
    }
}

Spool::~Spool() { close(lock_); }

std::string Spool::add(const Mail& mail) { return box_.store(withEnvelope(mail)); }

std::vector<std::string> Spool::queued() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(box_.dir() / "new")) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    // Names start with the second of their arrival.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Compares the numbers first, since as text "1000" would come before "999"; the name
        // settles ties within one second.
        return std::make_pair(acceptedAt(a), a) < std::make_pair(acceptedAt(b), b);
    });
    return names;
}

Mail Spool::load(const std::string& name) const {
    const std::string content = readWhole(queuedPath(name));
    std::string_view rest = content;
    const std::string_view sender = takeLine(rest, "from ");
    const std::string_view recipient = takeLine(rest, "to ");
    // For "from a@x\nto b@y\n\nHi" the two calls leave "\nHi", so the empty line must come next.
    if (sender.empty() || recipient.empty() || rest.substr(0, 1) != "\n") {
        throw NotASpooledMail("not a spooled mail: " + name);
    }
    rest.remove_prefix(1);
    return {std::string(sender), std::string(recipient), std::string(rest)};
}

void Spool::remove(const std::string& name) {
    std::error_code error;
    // A file that is already gone gives false without an error and counts as removed.
    if (!std::filesystem::remove(queuedPath(name), error) && error) {
        throw std::runtime_error("cannot remove " + queuedPath(name).string() + ": " + error.message());
    }
    // Without this a crash could bring the name back, and a delivered mail would be sent again.
    syncDirectory(box_.dir() / "new");
}

void Spool::fail(const std::string& name) {
    const std::filesystem::path target = failedDir() / name;
    if (std::rename(queuedPath(name).c_str(), target.c_str()) != 0) {
        throw std::runtime_error("cannot move " + name + " to " + failedDir().string() + ": " +
                                 std::strerror(errno));
    }
    // The new name is made durable before the loss of the old one.
    syncDirectory(failedDir());
    syncDirectory(box_.dir() / "new");
}

// Parsing stops at the first character that is not a digit; a name without a leading number gives
// 0, the clock's epoch, and so sorts first.
std::chrono::system_clock::time_point Spool::acceptedAt(const std::string& name) {
    long long seconds = 0;
    std::from_chars(name.data(), name.data() + name.size(), seconds);
    return std::chrono::system_clock::time_point{std::chrono::seconds{seconds}};
}

}  // namespace lumesca::share_server
