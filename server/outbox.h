#pragma once
#include <atomic>
#include <filesystem>
#include <string>

#include "server/mime.h"

namespace lumesca::share_server {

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

private:
    std::string uniqueName();

    std::filesystem::path dir_;
    std::string host_;
    std::atomic<unsigned long> counter_{0};
};

}  // namespace lumesca::share_server
