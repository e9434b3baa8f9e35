// End to end through the spool and a real SMTP conversation with a local sink
// (python3-aiosmtpd) that can also refuse or stall.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "server/server.h"
#include "tests/server/support.h"

// POSIX leaves this declaration to the program; posix_spawnp below passes the test's own
// environment to the sink through it.
extern char** environ;

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

bool sinkAvailable() {
    // The import runs in the same interpreter that SmtpSink starts, so a module installed only for
    // another Python does not count.
    const std::string probe = std::string(LUMESCA_PYTHON) + " -c 'import aiosmtpd' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// The sink as a child process: started with its stdin and stdout on pipes, stopped by
// closing its stdin (and, should it hang, by a signal to its own pid).
class SmtpSink {
public:
    // options: the sink's flags after its directory.
    SmtpSink(const std::filesystem::path& dir, const std::vector<std::string>& options) {
        // In each pair, index 0 is the read end and index 1 the write end.
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        // The child must not inherit the parent's ends. If it held input[1] itself, it would never
        // see end of file on its stdin, and closing stdin_ in the destructor would not stop it.
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string script = LUMESCA_SMTP_SINK;
        const std::string directory = dir.string();
        const std::string python = LUMESCA_PYTHON;
        // argv holds bare pointers, so python, script, directory and the options have to stay
        // alive until posix_spawnp returns. That is why the paths are named strings and not
        // temporaries.
        std::vector<char*> argv{const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                                const_cast<char*>(directory.c_str())};
        for (const auto& option : options) argv.push_back(const_cast<char*>(option.c_str()));
        // posix_spawnp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // These ends now belong to the child. While output[1] stayed open here, stdout_ could not
        // reach end of file even after the sink had exited.
        close(input[0]);
        close(output[1]);
        stdin_ = input[1];
        stdout_ = output[0];
        // posix_spawnp gives its error as the return value, not through errno.
        if (spawned != 0) throw std::runtime_error("cannot start the SMTP sink");
        port_ = readPort();
    }

    // Closing stdin_ asks the sink to stop. It then gets 50 looks 100 ms apart, about 5 s, to exit
    // by itself before SIGKILL. The last waitpid blocks, so that the killed child is reaped too
    // and leaves no zombie.
    ~SmtpSink() {
        close(stdin_);
        close(stdout_);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(100ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    int port() const { return port_; }

private:
    // Reads single bytes up to the first newline, so nothing after that line is consumed. The 100
    // ms poll brings the loop back to its 10 s deadline even if the sink prints nothing. From
    // "READY 40123\n", substr(6) drops the prefix and stoi stops at the newline, giving 40123.
    int readPort() const {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + 10s;
        char c = 0;
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd entry{stdout_, POLLIN, 0};
            if (poll(&entry, 1, 100) > 0 && read(stdout_, &c, 1) == 1) line += c;
        }
        if (line.rfind("READY ", 0) != 0) throw std::runtime_error("SMTP sink did not start: " + line);
        return std::stoi(line.substr(6));
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = 0;
};

// Joins a share server to an SmtpSink: post() feeds a form in, the spool directories and
// deliveryLog show what the server did with the mail, and received() and journal() show what the
// sink did. startSink has to run before startServer, which takes the relay port from the sink.
class SmtpDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (!sinkAvailable()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
        std::filesystem::create_directories(received());
    }

    // A sink that wants the login "mailer" / "relay-secret" and notes every reply it gave.
    void startSink(std::vector<std::string> faults = {}) {
        std::vector<std::string> options{"--user", "mailer", "--password", "relay-secret", "--journal",
                                         (dir.path() / "journal").string()};
        options.insert(options.end(), faults.begin(), faults.end());
        sink.emplace(received(), options);
    }

    // Retries within a fraction of a second, so that the faults play out quickly.
    void startServer(const std::string& password, std::chrono::seconds timeout = 5s,
                     const std::function<void(Config&)>& adjust = {}) {
        Config config = testing::testConfig(dir.path() / "unused");
        config.delivery = DeliveryMode::Smtp;
        config.spool = spoolDir();
        config.smtp.host = "127.0.0.1";
        config.smtp.port = sink->port();
        config.smtp.starttls = false;
        config.smtp.user = "mailer";
        config.smtp.password = password;
        config.smtp.timeout = timeout;
        config.smtp.heloName = "shares.lumesca.test";
        // Not a name the resolver knows: the connection must still go to smtp_host.
        config.smtp.tlsName = "relay.lumesca.test";
        config.retry = {50ms, 200ms, 60s};
        config.relayCheckEvery = 200ms;
        // Runs after the defaults and before checkConfig, so a test can override each setting
        // above and the result is still checked.
        if (adjust) adjust(config);
        checkConfig(config);
        // The delivery log is written here and read by the test's thread, so this callback and
        // logged() take the same mutex.
        server.emplace(config, makeDelivery(config, [this](const std::string& line) {
                           const std::lock_guard lock(mutex);
                           deliveryLog.push_back(line);
                       }));
    }

    int post(const std::string& recipient) const {
        const auto result = server->post(testing::formBody(testing::fullPalette(recipient)));
        // -1 stands for no HTTP response at all, which no expected status can equal.
        return result ? result->status : -1;
    }
    httplib::Result health() const { return httplib::Client("127.0.0.1", server->port()).Get(kHealthPath); }

    // Waits up to 15 s for the condition.
    static bool eventually(const std::function<bool()>& condition) {
        const auto until = std::chrono::steady_clock::now() + 15s;
        // The condition is tried before the clock is read, so one that already holds returns at
        // once; otherwise it is tried again every 20 ms.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    bool logged(const std::string& start) {
        const std::lock_guard lock(mutex);
        // rfind(start, 0) can match only at position 0, which makes it a test for a prefix.
        return std::any_of(deliveryLog.begin(), deliveryLog.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
    // The reply codes the sink gave, in order.
    std::string journal() const {
        const auto file = dir.path() / "journal";
        // A journal not written yet reads as "", so a test can expect that no reply was given.
        // Each newline becomes a space, so "451\n250\n" reads "451 250 " with a space at the end,
        // as the expected values below have it.
        std::string codes = std::filesystem::exists(file) ? testing::readFile(file) : "";
        std::replace(codes.begin(), codes.end(), '\n', ' ');
        return codes;
    }

    std::filesystem::path received() const { return dir.path() / "received"; }
    std::filesystem::path spoolDir() const { return dir.path() / "spool"; }
    // filesIn gives an empty list for a missing directory, so this is 0 as well while the spool
    // does not exist yet.
    std::size_t queued() const { return testing::filesIn(spoolDir() / "new").size(); }
    std::size_t failed() const { return testing::filesIn(spoolDir() / "failed").size(); }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // server goes while the log, the mutex its callback locks and the sink still exist, and the
    // directory is deleted after all of them.
    testing::TempDir dir;
    std::optional<SmtpSink> sink;
    std::mutex mutex;
    std::vector<std::string> deliveryLog;
    std::optional<testing::RunningServer> server;
};

TEST_F(SmtpDelivery, RelayReceivesOneMailForOneRecipient) {
    startSink();
    startServer("relay-secret");
    ASSERT_EQ(post("someone+tag@example.com"), 202);
    // Both halves are needed: the sink can have stored the mail a moment before the server takes
    // it out of the spool.
    ASSERT_TRUE(eventually([&] { return testing::filesIn(received()).size() == 1 && queued() == 0; }));

    const auto files = testing::filesIn(received());
    const std::string stored = testing::readFile(files[0]);
    // The sink's file has the envelope notes, a blank line and then the mail. The mail's own blank
    // lines are CRLF CRLF, which does not contain "\n\n", so the first match is the end of the
    // notes.
    const std::size_t split = stored.find("\n\n");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(stored.substr(0, split),
              "from: share@lumesca.example\nrcpt: someone+tag@example.com\nauth: mailer\nhelo: shares.lumesca.test");

    const auto mail = testing::parseMail(stored.substr(split + 2));
    EXPECT_EQ(mail.header("To"), std::vector<std::string>{"<someone+tag@example.com>"});
    ASSERT_EQ(mail.parts.size(), 2u);
    for (const auto& part : mail.parts) {
        std::size_t last = 0;
        for (const SlotFields& slot : kSlots) {
            // Each search starts at the previous hit, so the colours must appear in the order of
            // kSlots, and in each part of the mail.
            const std::size_t at = part.text.find(std::string(slot.displayName) + " Colour", last);
            ASSERT_NE(at, std::string::npos) << slot.displayName;
            last = at;
        }
        EXPECT_NE(part.text.find("http://shop.example.com/p/"), std::string::npos);
    }
    EXPECT_TRUE(eventually([&] { return health()->status == 200; }));
}

// A refused login is this server's setting, not the mail's fault: the mail waits in the
// spool and /healthz names the relay.
TEST_F(SmtpDelivery, RefusedLoginKeepsTheMailQueuedAndThePasswordOutOfTheLog) {
    startSink();
    startServer("wrong-secret");
    ASSERT_EQ(post("a@example.com"), 202);
    ASSERT_TRUE(eventually([&] { return logged("deferred "); }));
    EXPECT_TRUE(eventually([&] { return health()->status == 503; }));
    EXPECT_EQ(health()->body.rfind("relay 127.0.0.1:" + std::to_string(sink->port()) + " does not answer: ", 0), 0u)
        << health()->body;
    EXPECT_TRUE(testing::filesIn(received()).empty());
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(failed(), 0u);
    std::vector<std::string> lines = server->logLines();
    // The server is still running and may log another line, so the lock is held while deliveryLog
    // is copied.
    const std::lock_guard lock(mutex);
    lines.insert(lines.end(), deliveryLog.begin(), deliveryLog.end());
    // "secret" is part of both the password tried and the one the sink wants, so one search covers
    // both.
    for (const auto& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

// What the relay answers after the data decides: 4xx is tried again until it takes the mail
// (once), 5xx moves the mail to failed/ without another try.
TEST_F(SmtpDelivery, TemporaryRefusalsAreRetriedAndPermanentOnesFailAtOnce) {
    // reply and times become the sink's --reply and --times flags; the other fields are what must
    // be seen once the queue is empty.
    struct Case {
        std::string reply;
        std::string times;
        std::string journal;
        std::size_t delivered;
        std::size_t failed;
    };
    // With 451 and times 2, the first two tries are refused and the third is taken: "451 451 250
    // ". The 5xx rows set times to 100, so a wrongly repeated try would be refused as well and add
    // a second code to the journal.
    const std::vector<Case> cases{
        {"451", "2", "451 451 250 ", 1, 0},
        {"452", "1", "452 250 ", 1, 0},
        {"550", "100", "550 ", 0, 1},
        {"554", "100", "554 ", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The server has to go first: deliveryLog is cleared below without the lock, and the
        // server's callback writes to it.
        server.reset();
        sink.reset();
        deliveryLog.clear();
        // Removes the spool, the journal and the received mails together, so the counts of each
        // row start from zero.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(received());
        startSink({"--reply", c.reply, "--times", c.times});
        startServer("relay-secret");
        ASSERT_EQ(post("a@example.com"), 202);
        // Holds for both outcomes, since a mail leaves the queue when it is delivered and when it
        // is moved to failed/.
        ASSERT_TRUE(eventually([&] { return queued() == 0; }));
        std::this_thread::sleep_for(400ms);  // twice the longest retry wait: any further try shows
        EXPECT_EQ(journal(), c.journal);
        EXPECT_EQ(testing::filesIn(received()).size(), c.delivered);
        EXPECT_EQ(failed(), c.failed);
        EXPECT_EQ(logged("failed "), c.failed == 1);
    }
}

// A relay that never answers the data is given up on after the timeout, not after minutes,
// and the mail stays queued for the next try.
TEST_F(SmtpDelivery, ARelayThatStallsAfterTheDataIsGivenUpOnAfterTheTimeout) {
    startSink({"--delay", "60"});
    // One second replaces the default of 5 s, well inside the 15 s that eventually() waits.
    startServer("relay-secret", 1s);
    ASSERT_EQ(post("a@example.com"), 202);
    EXPECT_TRUE(eventually([&] { return logged("deferred "); })) << "still waiting for the relay";
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(failed(), 0u);
    // No code was noted, so the server gave up before the sink had answered the data.
    EXPECT_EQ(journal(), "");
}

// A relay with a certificate for its own name, not for 127.0.0.1: STARTTLS succeeds only when
// the server verifies that name against certificates it trusts.
TEST_F(SmtpDelivery, StartTlsVerifiesTheConfiguredNameWithTheConfiguredCertificates) {
    // Key and certificate lie directly in dir, and the loop below clears only received() and
    // spoolDir(), so one pair serves all rows.
    const auto key = dir.path() / "relay.key";
    const auto cert = dir.path() / "relay.pem";
    // The certificate is self-signed, so naming the file itself as caFile is enough to make it
    // trusted.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=relay.lumesca.test "
                             "-addext subjectAltName=DNS:relay.lumesca.test -keyout '" + key.string() + "' -out '" +
                             cert.string() + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a certificate";
    struct Case {
        std::string tlsName;
        bool trusted;
        bool delivered;
    };
    // Each failing row differs from the first in one point, the name to verify or the trusted
    // certificate, so it shows that this check alone stops the delivery.
    const std::vector<Case> cases{
        {"relay.lumesca.test", true, true},
        {"", true, false},  // verified against 127.0.0.1
        {"relay.lumesca.test", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tlsName + (c.trusted ? " trusted" : " untrusted"));
        server.reset();
        sink.reset();
        deliveryLog.clear();
        std::filesystem::remove_all(received());
        std::filesystem::remove_all(spoolDir());
        std::filesystem::create_directories(received());
        startSink({"--tls-cert", cert.string(), "--tls-key", key.string()});
        startServer("relay-secret", 5s, [&](Config& config) {
            config.smtp.starttls = true;
            config.smtp.tlsName = c.tlsName;
            config.smtp.caFile = c.trusted ? cert.string() : "";
        });
        ASSERT_EQ(post("a@example.com"), 202);
        if (c.delivered) {
            EXPECT_TRUE(eventually([&] { return testing::filesIn(received()).size() == 1 && queued() == 0; }));
            EXPECT_TRUE(eventually([&] { return health()->status == 200; }));
        } else {
            // A failed verification is handled like a refused login: the mail is deferred and
            // stays queued, and /healthz turns to 503.
            EXPECT_TRUE(eventually([&] { return logged("deferred "); }));
            EXPECT_TRUE(eventually([&] { return health()->status == 503; }));
            EXPECT_TRUE(testing::filesIn(received()).empty());
            EXPECT_EQ(queued(), 1u);
        }
    }
}

}  // namespace
}  // namespace lumesca::share_server
