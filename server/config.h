#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/client_address.h"
#include "server/connection.h"
#include "server/courier.h"
#include "server/form.h"
#include "server/mime.h"
#include "server/palette_policy.h"
#include "server/rate_limit.h"
#include "server/smtp.h"

namespace lumesca::share_server {

struct ListenAddress {
    std::string host = "127.0.0.1";
    int port = 8765;  // 0: any free port
};

enum class DeliveryMode { Outbox, Smtp };

// Every setting with its default; share-server.conf.example documents the same keys.
struct Config {
    ListenAddress listen;
    DeliveryMode delivery = DeliveryMode::Smtp;
    std::filesystem::path outbox = "outbox";
    SmtpSettings smtp;
    std::optional<bool> smtpStarttls;  // as set; unset: required unless the relay is on this host
    std::filesystem::path smtpPasswordFile;
    // An empty sender is no-reply at the EHLO name once loaded.
    MailSettings mail{"", "Lumesca", "Your Lumesca make-up palette"};
    std::size_t maxBodyBytes = 65536;
    FormLimits form;
    RateLimit clientRate{10, std::chrono::seconds{60}};
    RateLimit recipientRate{5, std::chrono::seconds{3600}};
    std::size_t maxConnections = 32;
    ConnectionTimeouts timeouts;

    // Delivery through the spool (delivery = smtp).
    std::filesystem::path spool = "spool";
    RetryPolicy retry;
    std::chrono::milliseconds relayCheckEvery{std::chrono::seconds{60}};
    std::size_t deliveryWorkers = 4;

    // Guards against abuse: which palettes are mailed, who a client is behind a proxy, where
    // the rate limits are kept and what keys the recipient tags in the log.
    PalettePolicy palettes;
    std::vector<AddressRange> trustedProxies;
    std::string rateLimitStore;  // empty: in memory; else redis://HOST:PORT
    std::filesystem::path recipientTagSecretFile;
    std::string recipientTagSecret;  // read from the file; never logged
};

// True for a relay on this very host.
bool isLoopback(std::string_view host);
// This host's fully qualified name as the resolver gives it; the short name when it gives
// none.
std::string hostFqdn();

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sets one key from its text; throws ConfigError for an unknown key or a bad value.
void applySetting(Config& config, std::string_view key, std::string_view value);

// Applies "key = value" lines; blank lines and lines starting with '#' are skipped. Errors
// name origin and line.
void applyConfigText(Config& config, std::string_view text, const std::string& origin);

// The environment variable the SMTP password may come from.
inline constexpr const char* kPasswordVariable = "LUMESCA_SMTP_PASSWORD";

using Overrides = std::vector<std::pair<std::string, std::string>>;

// Defaults, then the file if given, then the overrides (command-line flags); then the SMTP
// password from envPassword (the environment) or else from smtp_password_file, and the
// defaults that follow from other settings (STARTTLS, EHLO name, sender); then checks the
// whole. Throws ConfigError.
Config loadConfig(const std::optional<std::filesystem::path>& file, const Overrides& overrides,
                  const char* envPassword);

// Throws ConfigError when settings contradict each other or would be unsafe.
void checkConfig(const Config& config);

}  // namespace lumesca::share_server
