#pragma once
#include <chrono>
#include <string>

#include "server/mime.h"

namespace lumesca::share_server {

struct SmtpSettings {
    std::string host = "127.0.0.1";
    int port = 25;
    bool starttls = true;  // then the relay must offer STARTTLS and a certificate we trust
    std::string user;      // empty: no authentication
    std::string password;  // never logged
    std::chrono::seconds timeout{30};
};

// Hands mails to one relay, a fresh connection per mail.
class SmtpRelay {
public:
    explicit SmtpRelay(SmtpSettings settings);

    // Throws std::runtime_error with the transfer's reason when the relay did not take the mail.
    void deliver(const Mail& mail) const;

private:
    std::string url() const;

    SmtpSettings settings_;
};

}  // namespace lumesca::share_server
