#pragma once
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "server/mime.h"

namespace lumesca::share_server {

// Creates one directory, owner only, unless it exists; throws when it cannot.
void makeDirectory(const std::filesystem::path& path);
// Makes the directory's entries (a file created, renamed or removed) survive a crash.
void syncDirectory(const std::filesystem::path& path);
// path's content whole, or throws.
std::string readWhole(const std::filesystem::path& path);

// A maildir that a mail transfer agent or a person picks the mails up from. A mail is
// written and synced under tmp/, then renamed into new/, so a reader never sees half of one.
class Outbox {
public:
    // Creates dir (owner only, with any missing parents) and its tmp/, new/ and cur/ when
    // missing; throws when it cannot.
    explicit Outbox(std::filesystem::path dir);

    // Stores one mail under a name unique to this host, process and call; throws
    // std::runtime_error when the mail could not be stored whole.
    void deliver(const Mail& mail);
    // Stores data the same way; returns the name it has in new/. The name starts with the
    // second it was stored, as maildir names do.
    std::string store(const std::string& data);
    // Why nothing could be stored now (tmp/ is written and removed again); none when it can.
    std::optional<std::string> writeProblem() const;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::string uniqueName();

    std::filesystem::path dir_;
    std::string host_;
    std::atomic<unsigned long> counter_{0};
    mutable std::atomic<unsigned long> probes_{0};
};

}  // namespace lumesca::share_server
