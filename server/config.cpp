/*
 * Builds the server's configuration from built-in defaults, an optional text file and overrides,
 * and throws ConfigError for what it cannot accept. Each key goes through applySetting, which
 * finds a setter in one of two tables; the setter parses the value, and an error gains the key and
 * then the file and line on its way up. loadConfig fixes the order: file, overrides, defaults
 * derived from other settings, secrets, and last checkConfig. Setters judge one value alone, while
 * rules that join several settings wait for checkConfig, when all of them are known.
 */
#include "server/config.h"

#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

#include "server/validate.h"

namespace lumesca::share_server {

namespace {

constexpr std::size_t kMaxHeaderText = 200;
// parseCount lets larger numbers through; checkConfig refuses them.
constexpr std::size_t kMaxConnectionsCap = 1024;

// The carriage return is trimmed too, so files with CRLF line ends read the same.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A whole decimal number within [min, max].
long long parseNumber(std::string_view value, long long min, long long max) {
    long long number = 0;
    // from_chars stops at the first character that is no digit, so "10s" parses as 10 and is
    // refused only because end is not the end of the value. A number too large for long long is
    // reported as not whole as well.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{} || end != value.data() + value.size() || value.empty()) {
        throw ConfigError("not a whole number: '" + std::string(value) + "'");
    }
    if (number < min || number > max) {
        throw ConfigError("must be between " + std::to_string(min) + " and " + std::to_string(max));
    }
    return number;
}

// Zero is refused, so a limit set through here is at least 1.
std::size_t parseCount(std::string_view value) {
    return static_cast<std::size_t>(parseNumber(value, 1, std::numeric_limits<int>::max()));
}

// The lowest port is the caller's choice: listen takes 0, smtp_port starts at 1.
int parsePort(std::string_view value, int min) { return static_cast<int>(parseNumber(value, min, 65535)); }

bool parseBool(std::string_view value) {
    if (value == "true") return true;
    if (value == "false") return false;
    throw ConfigError("must be true or false");
}

// From one millisecond to one hour.
std::chrono::milliseconds parseMilliseconds(std::string_view value) {
    return std::chrono::milliseconds{parseNumber(value, 1, 3600 * 1000)};
}

// From one second to one week.
std::chrono::seconds parseSeconds(std::string_view value) {
    return std::chrono::seconds{parseNumber(value, 1, 7 * 24 * 3600)};
}

// An empty name passes and means unset; for smtp_helo_name, resolveDefaults then fills one in.
std::string parseName(std::string_view value) {
    if (!value.empty() && !isHostName(value, 1)) throw ConfigError("not a host name: '" + std::string(value) + "'");
    return std::string(value);
}

// "HOST:PORT", with an IPv6 host in brackets.
ListenAddress parseListen(std::string_view value) {
    // The last colon parts the port, so "[::1]:8080" gives host "[::1]" and port 8080. The colons
    // inside an IPv6 address stay with the host.
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos) throw ConfigError("must be HOST:PORT");
    std::string_view host = value.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // Tested after the brackets are gone, so "[]:80" is refused like ":80".
    if (host.empty()) throw ConfigError("must be HOST:PORT");
    return {std::string(host), parsePort(value.substr(colon + 1), 0)};
}

DeliveryMode parseDelivery(std::string_view value) {
    if (value == "outbox") return DeliveryMode::Outbox;
    if (value == "smtp") return DeliveryMode::Smtp;
    throw ConfigError("must be outbox or smtp");
}

// Words separated by commas or spaces.
std::vector<std::string> parseList(std::string_view value) {
    std::vector<std::string> words;
    while (!value.empty()) {
        // Without a separator, find_first_of gives npos and min turns it into the length, so the
        // last word is taken whole. For "a, b" the rounds find "a", then an empty piece between
        // comma and space, which is skipped, then "b".
        const std::size_t end = std::min(value.find_first_of(", "), value.size());
        if (end > 0) words.emplace_back(value.substr(0, end));
        // Steps over the separator as well; min keeps the last round from removing more than is
        // left, which remove_prefix does not allow.
        value.remove_prefix(std::min(end + 1, value.size()));
    }
    return words;
}

std::vector<std::string> parseHosts(std::string_view value) {
    std::vector<std::string> hosts = parseList(value);
    for (std::string& host : hosts) {
        std::transform(host.begin(), host.end(), host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!isPlainLink(host) || host.find_first_of(":/?#;") != std::string::npos) {
            throw ConfigError("not a host name: '" + host + "'");
        }
    }
    return hosts;
}

// One bad word refuses the whole list. The setter assigns only what is returned, so the ranges set
// before stay as they were.
std::vector<AddressRange> parseRanges(std::string_view value) {
    std::vector<AddressRange> ranges;
    for (const std::string& word : parseList(value)) {
        const auto range = parseAddressRange(word);
        if (!range) throw ConfigError("not an address or CIDR range: '" + word + "'");
        ranges.push_back(*range);
    }
    return ranges;
}

// "redis://HOST:PORT", or empty for limits kept in memory.
std::string parseStore(std::string_view value) {
    if (value.empty()) return {};
    constexpr std::string_view kScheme = "redis://";
    if (value.substr(0, kScheme.size()) != kScheme) throw ConfigError("must be empty or redis://HOST:PORT");
    // Called only for its checks; the parsed host and port are dropped and the text is kept as
    // written.
    parseListen(value.substr(kScheme.size()));
    return std::string(value);
}

using Setter = void (*)(Config&, std::string_view);

// The array size must equal the number of rows. One too large would leave a row with an empty key
// and a null setter, which a line like "= x" would find; one too small does not compile. An empty
// smtp_starttls goes back to unset, so that resolveDefaults decides it.
const std::array<std::pair<std::string_view, Setter>, 31> kSettings{{
    {"listen", [](Config& c, std::string_view v) { c.listen = parseListen(v); }},
    {"delivery", [](Config& c, std::string_view v) { c.delivery = parseDelivery(v); }},
    {"outbox", [](Config& c, std::string_view v) { c.outbox = std::string(v); }},
    {"smtp_host", [](Config& c, std::string_view v) { c.smtp.host = std::string(v); }},
    {"smtp_port", [](Config& c, std::string_view v) { c.smtp.port = parsePort(v, 1); }},
    {"smtp_starttls",
     [](Config& c, std::string_view v) { c.smtpStarttls = v.empty() ? std::nullopt : std::optional(parseBool(v)); }},
    {"smtp_user", [](Config& c, std::string_view v) { c.smtp.user = std::string(v); }},
    {"smtp_password_file", [](Config& c, std::string_view v) { c.smtpPasswordFile = std::string(v); }},
    {"smtp_timeout_seconds", [](Config& c, std::string_view v) { c.smtp.timeout = parseSeconds(v); }},
    {"sender", [](Config& c, std::string_view v) { c.mail.sender = std::string(v); }},
    {"sender_name", [](Config& c, std::string_view v) { c.mail.senderName = std::string(v); }},
    {"subject", [](Config& c, std::string_view v) { c.mail.subject = std::string(v); }},
    {"max_body_bytes", [](Config& c, std::string_view v) { c.maxBodyBytes = parseCount(v); }},
    {"max_field_bytes", [](Config& c, std::string_view v) { c.form.maxFieldBytes = parseCount(v); }},
    {"client_rate_limit", [](Config& c, std::string_view v) { c.clientRate.count = parseCount(v); }},
    {"client_rate_window_seconds",
     [](Config& c, std::string_view v) { c.clientRate.window = parseSeconds(v); }},
    {"recipient_rate_limit", [](Config& c, std::string_view v) { c.recipientRate.count = parseCount(v); }},
    {"recipient_rate_window_seconds",
     [](Config& c, std::string_view v) { c.recipientRate.window = parseSeconds(v); }},
    {"max_connections", [](Config& c, std::string_view v) { c.maxConnections = parseCount(v); }},
    {"read_timeout_ms", [](Config& c, std::string_view v) { c.timeouts.read = parseMilliseconds(v); }},
    {"request_timeout_ms",
     [](Config& c, std::string_view v) { c.timeouts.request = parseMilliseconds(v); }},
    {"write_timeout_ms", [](Config& c, std::string_view v) { c.timeouts.write = parseMilliseconds(v); }},
    {"spool", [](Config& c, std::string_view v) { c.spool = std::string(v); }},
    {"smtp_helo_name", [](Config& c, std::string_view v) { c.smtp.heloName = parseName(v); }},
    {"smtp_tls_name", [](Config& c, std::string_view v) { c.smtp.tlsName = parseName(v); }},
    {"smtp_ca_file", [](Config& c, std::string_view v) { c.smtp.caFile = std::string(v); }},
    {"retry_first_seconds", [](Config& c, std::string_view v) { c.retry.first = parseSeconds(v); }},
    {"retry_longest_seconds", [](Config& c, std::string_view v) { c.retry.longest = parseSeconds(v); }},
    {"retry_for_seconds", [](Config& c, std::string_view v) { c.retry.giveUpAfter = parseSeconds(v); }},
    {"relay_check_seconds", [](Config& c, std::string_view v) { c.relayCheckEvery = parseSeconds(v); }},
    {"delivery_workers",
     [](Config& c, std::string_view v) { c.deliveryWorkers = static_cast<std::size_t>(parseNumber(v, 1, 64)); }},
}};

// Searched after kSettings, so a key must not stand in both tables: the row here would never be
// reached. The size must match the rows here too.
const std::array<std::pair<std::string_view, Setter>, 5> kGuardSettings{{
    {"allow_other_palettes", [](Config& c, std::string_view v) { c.palettes.allowOther = parseBool(v); }},
    {"shop_hosts", [](Config& c, std::string_view v) { c.palettes.shopHosts = parseHosts(v); }},
    {"trusted_proxies", [](Config& c, std::string_view v) { c.trustedProxies = parseRanges(v); }},
    {"rate_limit_store", [](Config& c, std::string_view v) { c.rateLimitStore = parseStore(v); }},
    {"recipient_tag_secret_file",
     [](Config& c, std::string_view v) { c.recipientTagSecretFile = std::string(v); }},
}};

// A template because the two tables differ in length and so in type.
template <std::size_t N>
std::optional<Setter> findIn(const std::array<std::pair<std::string_view, Setter>, N>& table, std::string_view key) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const auto& setting) { return setting.first == key; });
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Reads a whole file as a secret, naming the setting in each error. The mode is checked before
// anything is read: 0640 passes, as group access is allowed, while 0644 is refused. stat follows
// links, so the mode of the target counts.
std::string readSecretFile(const std::string& key, const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw ConfigError(key + ": cannot read " + path.string());
    if (info.st_mode & (S_IROTH | S_IWOTH)) {
        throw ConfigError(key + ": " + path.string() + " is open to other users; chmod o-rw it");
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // An empty file sets the failure on content and not on in, so it gets past this line and is
    // reported as empty below.
    if (!in) throw ConfigError(key + ": cannot read " + path.string());
    // Line ends at the end are cut, as editors add them; spaces and inner line ends belong to the
    // secret.
    std::string secret = content.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    // Tested after the cut, so a file with nothing but a newline counts as empty.
    if (secret.empty()) throw ConfigError(key + ": " + path.string() + " is empty");
    return secret;
}

// The environment wins over the file, which is then not even opened. A variable set to nothing
// counts as unset.
std::string resolvePassword(const Config& config, const char* envPassword) {
    if (envPassword && *envPassword) return envPassword;
    if (!config.smtpPasswordFile.empty()) return readSecretFile("smtp_password_file", config.smtpPasswordFile);
    throw ConfigError(std::string("smtp_user is set but no password: set ") + kPasswordVariable +
                      " or smtp_password_file");
}

// Looks at characters only and resolves nothing. Brackets are not among them: parseListen has
// taken them off the listen host, but smtp_host is stored as written, so an IPv6 relay is given as
// "::1" and not "[::1]".
bool isNetworkHost(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == ':';
    });
}

// Names that resolve nowhere or only locally (RFC 2606, 6761, 6762): a relay elsewhere
// refuses a sender at one of them.
bool isRealDomain(std::string_view domain) {
    if (!isHostName(domain, 2)) return false;
    std::string lower(domain);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The last label. Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name
    // is taken.
    const std::string top = lower.substr(lower.rfind('.') + 1);
    for (const char* local : {"invalid", "test", "example", "localhost", "local", "localdomain", "internal", "arpa"}) {
        if (top == local) return false;
    }
    for (const char* documentation : {"example.com", "example.net", "example.org"}) {
        const std::string_view name = documentation;
        // The added dot makes whole labels match: "mail.example.com" is refused, "myexample.com"
        // is not.
        if (lower == name || (lower.size() > name.size() && lower.ends_with("." + std::string(name)))) return false;
    }
    return std::any_of(top.begin(), top.end(), [](char c) { return c < '0' || c > '9'; });
}

// Through a relay elsewhere the mail is judged by others: it must come from a real domain
// and greet with a fully qualified name.
void checkRelayIdentity(const Config& config) {
    const std::string& sender = config.mail.sender;
    // checkConfig has put the sender through recipientProblem before this runs.
    if (!isRealDomain(std::string_view(sender).substr(sender.find('@') + 1))) {
        throw ConfigError("sender: '" + sender + "' is not at a real domain, which a relay on another host needs; " +
                          "set sender to an address of your domain");
    }
    // heloName may be what hostFqdn found, so a machine that knows itself only by a short name
    // needs smtp_helo_name set for such a relay.
    if (!isRealDomain(config.smtp.heloName)) {
        throw ConfigError("smtp_helo_name: '" + config.smtp.heloName +
                          "' is not a fully qualified name, which a relay on another host needs; set smtp_helo_name");
    }
}

// The defaults that depend on other settings.
void resolveDefaults(Config& config) {
    // Unset, STARTTLS is on for a relay on another host and off for one on this host; a value
    // given in the settings wins either way.
    config.smtp.starttls = config.smtpStarttls.value_or(!isLoopback(config.smtp.host));
    // Must come before the sender, which is built from it.
    if (config.smtp.heloName.empty()) config.smtp.heloName = hostFqdn();
    if (config.mail.sender.empty()) {
        const bool qualified = config.smtp.heloName.find('.') != std::string::npos;
        config.mail.sender = "no-reply@" + (qualified ? config.smtp.heloName : std::string("localhost.localdomain"));
    }
}

void checkHeaderText(std::string_view key, std::string_view text) {
    if (auto problem = textProblem(text)) throw ConfigError(std::string(key) + ": " + *problem);
    // Counted in bytes, so text outside ASCII reaches the limit with fewer characters.
    if (text.size() > kMaxHeaderText) {
        throw ConfigError(std::string(key) + ": longer than " + std::to_string(kMaxHeaderText) + " bytes");
    }
}

// Runs only for SMTP delivery, after resolveDefaults has settled starttls, heloName and sender.
void checkSmtp(const Config& config) {
    if (!isNetworkHost(config.smtp.host)) throw ConfigError("smtp_host: not a host name or address");
    if (config.spool.empty()) throw ConfigError("spool: must name a directory");
    if (!isLoopback(config.smtp.host)) checkRelayIdentity(config);
    // What follows concerns credentials; a relay used without a user needs none of it.
    if (config.smtp.user.empty()) return;
    // Credentials only travel encrypted, unless the relay is on this very host.
    if (!config.smtp.starttls && !isLoopback(config.smtp.host)) {
        throw ConfigError("smtp_user needs smtp_starttls = true for a relay on another host");
    }
    // loadConfig has found a password or thrown by now, so this catches a Config filled in some
    // other way.
    if (config.smtp.password.empty()) throw ConfigError("smtp_user is set but no password");
}

}  // namespace

// Compares text and looks nothing up. "LOCALHOST" in capitals therefore counts as another host and
// gets the stricter rules: STARTTLS by default and a real sender domain.
bool isLoopback(std::string_view host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string hostFqdn() {
    // gethostname may leave a cut-off name without its terminating zero; the last byte, zeroed and
    // kept out of its reach, supplies it.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    // The plain host name stands if the lookup fails or yields no usable canonical name.
    std::string fqdn = name;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0) {
        // getaddrinfo puts the canonical name in the first entry only, so the rest of the list is
        // not searched. It is copied into fqdn before the list is freed.
        if (found && found->ai_canonname && isHostName(found->ai_canonname, 1)) fqdn = found->ai_canonname;
        freeaddrinfo(found);
    }
    return fqdn;
}

void applySetting(Config& config, std::string_view key, std::string_view value) {
    // Tested ahead of the tables, so that this key gets a message saying where a password may go
    // instead of "unknown setting".
    if (key == "smtp_password") {
        throw ConfigError(std::string("smtp_password: not accepted; use smtp_password_file or ") +
                          kPasswordVariable);
    }
    auto setter = findIn(kSettings, key);
    if (!setter) setter = findIn(kGuardSettings, key);
    if (!setter) throw ConfigError("unknown setting '" + std::string(key) + "'");
    // The parsers do not know which key they serve, so the key is put in front of their message
    // here.
    try {
        (*setter)(config, value);
    } catch (const ConfigError& error) {
        throw ConfigError(std::string(key) + ": " + error.what());
    }
}

void applyConfigText(Config& config, std::string_view text, const std::string& origin) {
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        // On a last line without a newline end is npos: substr takes all that is left, and the
        // next statement empties text, which ends the loop.
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the number matches the one an
        // editor shows.
        ++lineNumber;
        // Only a # at the start of a line makes a comment; in "subject = a # b" it belongs to the
        // value.
        if (line.empty() || line.front() == '#') continue;
        const std::string where = origin + ":" + std::to_string(lineNumber) + ": ";
        // The first = parts key and value, so a value may hold more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) throw ConfigError(where + "expected key = value");
        try {
            // Applied line by line: a key given twice keeps its last value, and lines before a bad
            // one have already changed config. The full message reads like "server.conf:3: listen:
            // must be HOST:PORT".
            applySetting(config, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
        } catch (const ConfigError& error) {
            throw ConfigError(where + error.what());
        }
    }
}

Config loadConfig(const std::optional<std::filesystem::path>& file, const Overrides& overrides,
                  const char* envPassword) {
    Config config;
    // No file at all is fine and leaves the defaults, but one that is named and cannot be opened
    // is an error.
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) throw ConfigError("cannot read " + file->string());
        std::stringstream content;
        content << in.rdbuf();
        applyConfigText(config, content.str(), file->string());
    }
    // Later than the file, so overrides win. Their errors name the key but no line.
    for (const auto& [key, value] : overrides) applySetting(config, key, value);
    // Needs the final values, so it follows the overrides; checkConfig in turn needs the sender
    // and names it fills in.
    resolveDefaults(config);
    // Asked for only when it will be used: with outbox delivery, a smtp_user without a password is
    // no error.
    if (config.delivery == DeliveryMode::Smtp && !config.smtp.user.empty()) {
        config.smtp.password = resolvePassword(config, envPassword);
    }
    if (!config.recipientTagSecretFile.empty()) {
        config.recipientTagSecret = readSecretFile("recipient_tag_secret_file", config.recipientTagSecretFile);
    }
    checkConfig(config);
    return config;
}

// Takes a complete Config, with defaults resolved and secrets read; before that, an empty sender
// or tag secret could be refused although it was still to be filled in. It stops at the first
// problem.
void checkConfig(const Config& config) {
    if (!isNetworkHost(config.listen.host)) throw ConfigError("listen: not a host name or address");
    // The sender has to pass the same test as a recipient's address.
    if (auto problem = recipientProblem(config.mail.sender)) throw ConfigError("sender: " + *problem);
    checkHeaderText("sender_name", config.mail.senderName);
    checkHeaderText("subject", config.mail.subject);
    // A sender name may be empty, a subject may not.
    if (config.mail.subject.empty()) throw ConfigError("subject: must not be empty");
    if (config.maxConnections > kMaxConnectionsCap) {
        throw ConfigError("max_connections: at most " + std::to_string(kMaxConnectionsCap));
    }
    if (config.delivery == DeliveryMode::Outbox && config.outbox.empty()) {
        throw ConfigError("outbox: must name a directory");
    }
    // With outbox delivery the SMTP settings are not checked together, so a half-filled set of
    // them does not stop the server.
    if (config.delivery == DeliveryMode::Smtp) checkSmtp(config);
    // Instances that share limits must name a recipient alike, without storing the address.
    if (!config.rateLimitStore.empty() && config.recipientTagSecret.empty()) {
        throw ConfigError("rate_limit_store needs recipient_tag_secret_file, so that instances tag recipients alike");
    }
}

}  // namespace lumesca::share_server
