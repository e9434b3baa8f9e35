#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/mime.h"
#include "server/outbox.h"

namespace lumesca::share_server {

// A file in the spool that is not a spooled mail: waiting will not mend it.
class NotASpooledMail : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Accepted mails waiting to leave: a maildir whose new/ holds each mail with its envelope,
// written and synced before the share is answered, and removed only once the relay took
// it. Mails the relay refused for good are moved to failed/. Thread-safe.
class Spool {
public:
    // Creates dir with tmp/, new/, cur/ and failed/ (owner only) when missing, and removes
    // what a crash left in tmp/: no such file was ever answered as accepted. Throws when
    // another spool (of this or another process) holds dir: two delivery loops on one
    // spool would send its mails twice.
    explicit Spool(std::filesystem::path dir);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Stores the mail; returns its name. Throws std::runtime_error when it is not stored.
    std::string add(const Mail& mail);
    // The names in new/, oldest first.
    std::vector<std::string> queued() const;
    // Throws NotASpooledMail for a file of another kind, std::runtime_error when it cannot
    // be read.
    Mail load(const std::string& name) const;
    bool holds(const std::string& name) const { return std::filesystem::exists(queuedPath(name)); }
    // After delivery. Throws when the name stays.
    void remove(const std::string& name);
    // Out of the queue for good, kept for the operator. Throws when it cannot be moved.
    void fail(const std::string& name);
    std::optional<std::string> writeProblem() const { return box_.writeProblem(); }

    std::filesystem::path failedDir() const { return box_.dir() / "failed"; }
    // The second the mail was accepted, read from its name.
    static std::chrono::system_clock::time_point acceptedAt(const std::string& name);

private:
    std::filesystem::path queuedPath(const std::string& name) const { return box_.dir() / "new" / name; }

    Outbox box_;
    int lock_ = -1;
};

}  // namespace lumesca::share_server
