/*
 * Checks how the server's settings come together from built-in defaults, an optional file,
 * overriding flags and a password passed in from the environment. Each test calls loadConfig with
 * some of these and looks either at the resulting Config or at the text of the ConfigError it
 * throws. Files are written to a temporary directory with chosen permissions, because secrets are
 * refused when other users can read them. Several tests depend on checks that span settings, such
 * as relay host against sender, so their overrides must satisfy the checks they are not about.
 */
#include "server/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

// The default mode suits secret files, which loadConfig refuses when they are open to other users;
// tests of that refusal pass 0644.
std::filesystem::path writeFile(const testing::TempDir& dir, const std::string& name, const std::string& text,
                                mode_t mode = 0600) {
    const auto path = dir.path() / name;
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the file is used. An existing file of that name is truncated, which lets a loop reuse one
    // name.
    std::ofstream(path) << text;
    // Set explicitly, since the mode of a newly created file would depend on the umask of whoever
    // runs the tests.
    chmod(path.c_str(), mode);
    return path;
}

// Returns the message of the ConfigError, or an empty string when the action succeeds. Other
// exceptions pass through and fail the test, so they cannot be mistaken for a refused setting.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ConfigError& error) {
        return error.what();
    }
    return "";
}

// Compares member by member with EXPECT, so one run shows all the settings that differ. A new
// setting is not covered until it gets a line here.
void expectSameSettings(const Config& a, const Config& b) {
    EXPECT_EQ(a.listen.host, b.listen.host);
    EXPECT_EQ(a.listen.port, b.listen.port);
    EXPECT_EQ(a.delivery, b.delivery);
    EXPECT_EQ(a.outbox, b.outbox);
    EXPECT_EQ(a.smtp.host, b.smtp.host);
    EXPECT_EQ(a.smtp.port, b.smtp.port);
    EXPECT_EQ(a.smtp.starttls, b.smtp.starttls);
    EXPECT_EQ(a.smtp.user, b.smtp.user);
    EXPECT_EQ(a.smtp.timeout, b.smtp.timeout);
    EXPECT_EQ(a.smtpPasswordFile, b.smtpPasswordFile);
    EXPECT_EQ(a.mail.sender, b.mail.sender);
    EXPECT_EQ(a.mail.senderName, b.mail.senderName);
    EXPECT_EQ(a.mail.subject, b.mail.subject);
    EXPECT_EQ(a.maxBodyBytes, b.maxBodyBytes);
    EXPECT_EQ(a.form.maxFieldBytes, b.form.maxFieldBytes);
    EXPECT_EQ(a.clientRate.count, b.clientRate.count);
    EXPECT_EQ(a.clientRate.window, b.clientRate.window);
    EXPECT_EQ(a.recipientRate.count, b.recipientRate.count);
    EXPECT_EQ(a.recipientRate.window, b.recipientRate.window);
    EXPECT_EQ(a.maxConnections, b.maxConnections);
    EXPECT_EQ(a.timeouts.read, b.timeouts.read);
    EXPECT_EQ(a.timeouts.request, b.timeouts.request);
    EXPECT_EQ(a.timeouts.write, b.timeouts.write);
    EXPECT_EQ(a.spool, b.spool);
    EXPECT_EQ(a.smtp.heloName, b.smtp.heloName);
    EXPECT_EQ(a.smtp.tlsName, b.smtp.tlsName);
    EXPECT_EQ(a.smtp.caFile, b.smtp.caFile);
    EXPECT_EQ(a.retry.first, b.retry.first);
    EXPECT_EQ(a.retry.longest, b.retry.longest);
    EXPECT_EQ(a.retry.giveUpAfter, b.retry.giveUpAfter);
    EXPECT_EQ(a.relayCheckEvery, b.relayCheckEvery);
    EXPECT_EQ(a.deliveryWorkers, b.deliveryWorkers);
    EXPECT_EQ(a.palettes.allowOther, b.palettes.allowOther);
    EXPECT_EQ(a.palettes.shopHosts, b.palettes.shopHosts);
    EXPECT_EQ(a.trustedProxies.size(), b.trustedProxies.size());
    EXPECT_EQ(a.rateLimitStore, b.rateLimitStore);
    EXPECT_EQ(a.recipientTagSecretFile, b.recipientTagSecretFile);
}

TEST(Config, DefaultsServeTheAppsShareHost) {
    // No file, no flags and no password from the environment: what remains are the defaults.
    const Config config = loadConfig(std::nullopt, {}, nullptr);
    EXPECT_EQ(config.listen.host, "127.0.0.1");
    EXPECT_EQ(config.listen.port, 8765);
    // By SMTP through the spool to the local mail system, which needs no TLS on loopback.
    EXPECT_EQ(config.delivery, DeliveryMode::Smtp);
    EXPECT_EQ(config.smtp.host, "127.0.0.1");
    EXPECT_EQ(config.smtp.port, 25);
    EXPECT_FALSE(config.smtp.starttls);
    EXPECT_EQ(config.spool, "spool");
    EXPECT_EQ(config.retry.giveUpAfter, 48h);
    // This default comes from the machine, so it is compared with the same lookup and not with a
    // fixed name.
    EXPECT_EQ(config.smtp.heloName, hostFqdn());
    // rfind from position 0 finds a match only at the start, so this tests the prefix and leaves
    // the domain open.
    EXPECT_EQ(config.mail.sender.rfind("no-reply@", 0), 0u) << config.mail.sender;
}

TEST(Config, ExampleFileDocumentsEveryKeyWithItsDefault) {
    // LUMESCA_SERVER_DIR has to be defined by the build as a string naming the directory of the
    // example file.
    const std::filesystem::path example = std::filesystem::path(LUMESCA_SERVER_DIR) / "share-server.conf.example";
    // Equal settings alone would not show that the example is complete, since a key left out of it
    // takes its default too. The search through the text below covers that.
    expectSameSettings(loadConfig(example, {}, nullptr), loadConfig(std::nullopt, {}, nullptr));
    const std::string text = testing::readFile(example);
    for (const char* key :
         {"listen", "delivery", "outbox", "smtp_host", "smtp_port", "smtp_starttls", "smtp_user",
          "smtp_password_file", "smtp_timeout_seconds", "sender", "sender_name", "subject", "max_body_bytes",
          "max_field_bytes", "client_rate_limit", "client_rate_window_seconds", "recipient_rate_limit",
          "recipient_rate_window_seconds", "max_connections", "read_timeout_ms", "request_timeout_ms",
          "write_timeout_ms", "spool", "smtp_helo_name", "smtp_tls_name", "smtp_ca_file", "retry_first_seconds",
          "retry_longest_seconds", "retry_for_seconds", "relay_check_seconds", "delivery_workers",
          "allow_other_palettes", "shop_hosts", "trusted_proxies", "rate_limit_store",
          "recipient_tag_secret_file"}) {
        // The line break before the key and the " =" after it make this match a whole key at the
        // start of a line: "sender" is not satisfied by "sender_name =", nor by a line that is
        // commented out. The key cannot stand on the file's first line.
        EXPECT_NE(text.find(std::string("\n") + key + " ="), std::string::npos) << key;
    }
}

TEST(Config, ReadsTheFileAndFlagsOverrideIt) {
    const testing::TempDir dir;
    // The text mixes what the parser must put up with: an empty line, blanks around a line, a
    // carriage return at its end and no blanks around the equals sign. The # in "Palette #1"
    // belongs to the value, as a comment does not start in the middle of a line.
    const auto file = writeFile(dir, "server.conf",
                                "# comment\n\n  listen = [::1]:9000  \noutbox = /srv/mail\r\n"
                                "subject = Palette #1\nclient_rate_limit=3\nread_timeout_ms = 250\n");
    const Config fromFile = loadConfig(file, {}, nullptr);
    // The brackets separate the IPv6 address from the port and are not part of the host.
    EXPECT_EQ(fromFile.listen.host, "::1");
    EXPECT_EQ(fromFile.listen.port, 9000);
    EXPECT_EQ(fromFile.outbox, "/srv/mail");
    EXPECT_EQ(fromFile.mail.subject, "Palette #1");
    EXPECT_EQ(fromFile.clientRate.count, 3u);
    EXPECT_EQ(fromFile.timeouts.read, 250ms);

    const Config flagged = loadConfig(file, {{"listen", "127.0.0.1:9999"}, {"outbox", "here"}}, nullptr);
    EXPECT_EQ(flagged.listen.host, "127.0.0.1");
    EXPECT_EQ(flagged.listen.port, 9999);
    EXPECT_EQ(flagged.outbox, "here");
    // Not among the flags, so the file's value stays: flags replace single settings, not the whole
    // file.
    EXPECT_EQ(flagged.mail.subject, "Palette #1");
}

TEST(Config, RefusesBadSettings) {
    struct Case {
        std::string line;
        std::string expected;
        bool namesLine;  // a value that does not parse; the rest fail the final check
    };
    // Settings are refused at two stages. "max_connections = 0" fails while its line is read and
    // the message names that line; 5000 passes there and fails the check of the finished settings,
    // which reports no line. An attempt to put the password itself in the file is answered with
    // the name of the setting to use instead.
    const std::vector<Case> cases{
        {"colour = red", "unknown setting", true},
        {"listen 127.0.0.1:1", "expected key = value", true},
        {"listen = 127.0.0.1", "HOST:PORT", true},
        {"listen = 127.0.0.1:70000", "between", true},
        {"smtp_port = 0", "between", true},
        {"max_body_bytes = 12k", "whole number", true},
        {"max_connections = 0", "between", true},
        {"smtp_starttls = yes", "true or false", true},
        {"delivery = pigeon", "outbox or smtp", true},
        {"smtp_password = hunter2", "smtp_password_file", true},
        {"listen = bad/host:80", "listen", false},
        {"max_connections = 5000", "at most", false},
        {"sender = not an address", "sender", false},
        {"subject = " + std::string(201, 's'), "subject", false},
        {"subject =", "subject", false},
        {"smtp_helo_name = shop lumesca", "not a host name", true},
        {"retry_for_seconds = 0", "between", true},
        {"delivery_workers = 65", "between", true},
        {"spool =", "spool", false},
        {"allow_other_palettes = maybe", "true or false", true},
        {"shop_hosts = shop.example.com, evil.example/path", "not a host name", true},
        {"trusted_proxies = 10.0.0.0/8 proxy.example", "not an address or CIDR range", true},
        {"trusted_proxies = 10.0.0.0/40", "not an address or CIDR range", true},
        {"rate_limit_store = memcached://127.0.0.1:11211", "redis://HOST:PORT", true},
        {"rate_limit_store = redis://127.0.0.1", "HOST:PORT", true},
        {"rate_limit_store = redis://127.0.0.1:6379", "recipient_tag_secret_file", false},
        {"recipient_tag_secret_file = /nonexistent/secret", "recipient_tag_secret_file: cannot read", false},
    };
    const testing::TempDir dir;
    for (const Case& c : cases) {
        const auto file = writeFile(dir, "bad.conf", "# first\n" + c.line + "\n");
        const std::string error = errorOf([&] { loadConfig(file, {}, nullptr); });
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.line << " -> " << error;
        // Compared both ways: a message from the final check must not name a line.
        EXPECT_EQ(error.find("bad.conf:2:") != std::string::npos, c.namesLine) << error;
    }
}

TEST(Config, ReadsTheGuards) {
    const testing::TempDir dir;
    // The line break at the end of the file is not part of the secret: it is read back as
    // "s3cret".
    const auto secret = writeFile(dir, "tag.secret", "s3cret\n");
    const auto open = writeFile(dir, "open.secret", "s3cret\n", 0644);
    // Lists may be separated by commas, blanks or both, so the proxies line yields three ranges.
    // Host names are lowered in case: Shop.Example.com is kept as shop.example.com.
    const auto file = writeFile(dir, "server.conf",
                                "allow_other_palettes = true\nshop_hosts = Shop.Example.com,  www.corallo.example\n"
                                "trusted_proxies = 127.0.0.1, 10.0.0.0/8 ::1\n"
                                "rate_limit_store = redis://127.0.0.1:6379\nrecipient_tag_secret_file = " +
                                    secret.string() + "\n");
    const Config config = loadConfig(file, {}, nullptr);
    EXPECT_TRUE(config.palettes.allowOther);
    EXPECT_EQ(config.palettes.shopHosts, (std::vector<std::string>{"shop.example.com", "www.corallo.example"}));
    EXPECT_EQ(config.trustedProxies.size(), 3u);
    EXPECT_EQ(config.rateLimitStore, "redis://127.0.0.1:6379");
    EXPECT_EQ(config.recipientTagSecret, "s3cret");
    // The same file, with the flag pointing at the copy that has mode 0644; all else stays valid,
    // so the permissions are what is refused.
    const std::string error =
        errorOf([&] { loadConfig(file, {{"recipient_tag_secret_file", open.string()}}, nullptr); });
    EXPECT_NE(error.find("recipient_tag_secret_file: " + open.string() + " is open to other users"), std::string::npos)
        << error;
    // The message names the file but must not repeat its content. The file names spell "secret"
    // differently, so they cannot cause a match.
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
}

// A relay on another host judges the sender and the EHLO name; the local mail system does not.
TEST(Config, ARelayElsewhereNeedsARealSenderAndAQualifiedName) {
    struct Case {
        Overrides settings;
        std::string expected;  // in the error; empty: accepted
    };
    const Overrides relay{{"smtp_host", "mail.lumesca.net"}, {"smtp_helo_name", "shares.lumesca.net"}};
    // Appends to a copy of the relay settings, so a key may occur twice. The later one has to win:
    // the "vm" cases expect an error about that name although the relay settings already hold a
    // good one.
    const auto with = [&](Overrides more) {
        Overrides all = relay;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The refused senders are at names reserved for tests, examples or the local host. The last
    // two cases show when such a sender passes: with a relay on loopback, or with delivery to the
    // outbox, where the smtp_host is not used for sending.
    const std::vector<Case> cases{
        {with({{"sender", "shop@lumesca.net"}}), ""},
        {with({{"sender", "shop@lumesca.invalid"}}), "sender: 'shop@lumesca.invalid' is not at a real domain"},
        {with({{"sender", "shop@lumesca.test"}}), "sender:"},
        {with({{"sender", "shop@mail.example.com"}}), "sender:"},
        {with({{"sender", "shop@localhost.localdomain"}}), "sender:"},
        {with({{"sender", "shop@lumesca.net"}, {"smtp_helo_name", "vm"}}), "smtp_helo_name: 'vm'"},
        {with({{"sender", "shop@lumesca.net"}, {"smtp_helo_name", "vm.local"}}), "smtp_helo_name:"},
        {{{"smtp_host", "127.0.0.1"}, {"sender", "shop@lumesca.invalid"}, {"smtp_helo_name", "vm"}}, ""},
        {{{"delivery", "outbox"}, {"smtp_host", "mail.lumesca.net"}, {"sender", "shop@lumesca.invalid"}}, ""},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { loadConfig(std::nullopt, c.settings, nullptr); });
        if (c.expected.empty()) {
            // An accepted case has no expected text to show, so the value of its first setting
            // identifies it.
            EXPECT_EQ(error, "") << c.settings.front().second;
        } else {
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
    }
}

TEST(Config, StartTlsIsRequiredOffThisHostUnlessSetOtherwise) {
    // A sender at a real domain and a qualified name are needed here, or loadConfig would throw
    // before starttls could be looked at.
    const Overrides relay{{"smtp_host", "mail.lumesca.net"}, {"sender", "shop@lumesca.net"},
                          {"smtp_helo_name", "shares.lumesca.net"}};
    // Left unset, starttls follows the host: on for the relay, off for localhost. A value that is
    // set wins in both directions, as the true on the default loopback host and the false on the
    // relay show.
    EXPECT_TRUE(loadConfig(std::nullopt, relay, nullptr).smtp.starttls);
    EXPECT_FALSE(loadConfig(std::nullopt, {{"smtp_host", "localhost"}}, nullptr).smtp.starttls);
    EXPECT_TRUE(loadConfig(std::nullopt, {{"smtp_starttls", "true"}}, nullptr).smtp.starttls);
    auto plain = relay;
    plain.emplace_back("smtp_starttls", "false");
    // Accepted off this host because no smtp_user is set; with a user the same choice is refused,
    // as the password tests show.
    EXPECT_FALSE(loadConfig(std::nullopt, plain, nullptr).smtp.starttls);
}

class SmtpPassword : public ::testing::Test {
protected:
    // Setting smtp_user is what makes a password necessary. The sender and the EHLO name are good
    // ones, so that a relay on another host is not refused for those.
    Overrides smtp(const std::string& host, const std::string& starttls) const {
        return {{"delivery", "smtp"},         {"smtp_host", host},
                {"smtp_starttls", starttls},  {"smtp_user", "mailer"},
                {"sender", "shop@lumesca.net"}, {"smtp_helo_name", "shares.lumesca.net"}};
    }
    testing::TempDir dir;
};

TEST_F(SmtpPassword, ComesFromTheEnvironmentBeforeTheFile) {
    auto overrides = smtp("127.0.0.1", "false");
    // The file is given in all three loads, so the environment value alone decides which password
    // is used.
    overrides.emplace_back("smtp_password_file", writeFile(dir, "secret", "from-file\n").string());
    EXPECT_EQ(loadConfig(std::nullopt, overrides, "from-env").smtp.password, "from-env");
    EXPECT_EQ(loadConfig(std::nullopt, overrides, nullptr).smtp.password, "from-file");
    // An empty variable counts as not set and falls back to the file.
    EXPECT_EQ(loadConfig(std::nullopt, overrides, "").smtp.password, "from-file");
}

TEST_F(SmtpPassword, RefusesUnsafeOrMissingPasswords) {
    auto worldReadable = smtp("127.0.0.1", "false");
    worldReadable.emplace_back("smtp_password_file", writeFile(dir, "open", "x\n", 0644).string());
    EXPECT_NE(errorOf([&] { loadConfig(std::nullopt, worldReadable, nullptr); }).find("other users"),
              std::string::npos);
    // With neither variable nor file the message has to name the environment variable, so that the
    // operator learns where a password can go.
    EXPECT_NE(errorOf([&] { loadConfig(std::nullopt, smtp("127.0.0.1", "false"), nullptr); }).find(kPasswordVariable),
              std::string::npos);
    // A password may not cross the network unencrypted: a remote host with starttls off is
    // refused, and the same settings with it on are accepted below. The loopback host of the test
    // above needs no TLS.
    EXPECT_NE(errorOf([&] { loadConfig(std::nullopt, smtp("mail.example.com", "false"), "pw"); })
                  .find("smtp_starttls"),
              std::string::npos);
    EXPECT_EQ(errorOf([&] { loadConfig(std::nullopt, smtp("mail.example.com", "true"), "pw"); }), "");
}

}  // namespace
}  // namespace lumesca::share_server
