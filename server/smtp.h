#pragma once
#include <chrono>
#include <optional>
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
    std::string heloName;  // the name this host gives in EHLO; empty: "localhost"
    std::string tlsName;   // the name the relay's certificate must hold; empty: host
    std::string caFile;    // certificates to trust for STARTTLS; empty: the system's
};

// How one attempt to hand a mail on ended.
struct SendResult {
    enum class Kind { Sent, Temporary, Permanent };
    Kind kind = Kind::Sent;
    std::string reason;  // empty when sent
};

// Hands mails to one relay, a fresh connection per mail.
class SmtpRelay {
public:
    explicit SmtpRelay(SmtpSettings settings);

    // Permanent only when the relay refused the mail with a 5xx reply; a refused login or
    // TLS failure is this server's setting, so it stays temporary until that is mended.
    SendResult send(const Mail& mail) const;
    // Connects, greets, starts TLS and logs in as a delivery would, then asks NOOP; the
    // problem when any step failed.
    std::optional<std::string> check() const;
    // "host:port", for the log.
    std::string describe() const;

private:
    SmtpSettings settings_;
};

}  // namespace lumesca::share_server
