// Delivery to Debian's postfix as the local mail system: a private instance of it per test
// (its own configuration, queue and maildir under a temporary directory, its master on a
// free loopback port), never the machine's own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <netinet/in.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "server/server.h"
#include "tests/server/support.h"

// Checks end to end that a share answered 202 reaches a maildir, whether the mail system is down
// when it comes in or the server is killed in mid-burst. The fixture skips without postfix or
// root; otherwise it prepares an instance that each test starts itself, since one test needs it
// down at first. Shares go by HTTP to the server, which keeps them in a spool under the fixture's
// directory and passes them by SMTP to the instance's port. The tests then compare the accepted
// recipients with those read from the maildir.
extern char** environ;

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPostfix = "/usr/sbin/postfix";

// Waits up to `limit` for the condition.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition runs at least once, even with a limit of zero, and the deadline is looked at
    // only after a failed check. An exception from the condition ends the wait and reaches the
    // caller.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// postfix with main.cf and master.cf of its own: smtpd on one loopback port, every mail for
// example.com delivered by virtual(8) into one maildir.
class PrivatePostfix {
public:
    // Only prepares files; nothing runs until start(). The port is fixed here, so port() can go
    // into a server's configuration while postfix is still down.
    explicit PrivatePostfix(const std::filesystem::path& dir) : dir_(dir), port_(testing::freePort()) {
        // getpwnam returns storage that a later lookup may overwrite, so the ids are used up
        // inside the constructor.
        const passwd* owner = getpwnam("postfix");
        if (!owner) throw std::runtime_error("no postfix user");
        for (const char* sub : {"conf", "queue", "data", "mail"}) std::filesystem::create_directories(dir_ / sub);
        // Its daemons run as the postfix user and must reach their directories.
        for (const auto& path : {dir_.parent_path(), dir_}) chmod(path.c_str(), 0755);
        // virtual(8) writes the maildir under this uid, and postfix wants its data directory to
        // belong to its mail owner.
        for (const char* owned : {"data", "mail"}) {
            if (chown((dir_ / owned).c_str(), owner->pw_uid, owner->pw_gid) != 0) throw std::runtime_error("chown");
        }
        writeMainCf(owner->pw_uid, owner->pw_gid);
        writeMasterCf();
    }
    ~PrivatePostfix() { stop(); }

    void start() {
        if (control("start") != 0) {
            throw std::runtime_error("postfix did not start: " + testing::readFile(dir_ / "control.log") +
                                     testing::readFile(dir_ / "maillog"));
        }
        // Set only after a successful start, so the destructor sends no stop to an instance that
        // never ran.
        running_ = true;
    }
    void stop() {
        if (running_) control("stop");
        running_ = false;
    }
    int port() const { return port_; }
    // virtual_mailbox_base plus the static map value "received/"; the trailing slash selects
    // maildir format, where finished mails appear in "new".
    std::filesystem::path maildir() const { return dir_ / "mail" / "received" / "new"; }

private:
    // Goes through the shell, so the directory's path must not hold a single quote. The result is
    // 0 only if the command succeeded. Output is appended, so the log keeps both start and stop.
    int control(const std::string& command) const {
        const std::string line = std::string(kPostfix) + " -c '" + (dir_ / "conf").string() + "' " + command +
                                 " >>'" + (dir_ / "control.log").string() + "' 2>&1";
        return std::system(line.c_str());
    }

    void writeMainCf(uid_t uid, gid_t gid) const {
        // The empty mydestination leaves no domain to local delivery, and the static maps give the
        // same mailbox, uid and gid for every address, so no lookup tables need building. The
        // prefix line is needed because postfix refuses a maillog_file outside its listed
        // prefixes. The temporary stream closes at the end of the statement, so the file is
        // complete before postfix reads it.
        std::ofstream(dir_ / "conf" / "main.cf")
            << "compatibility_level = 3.6\n"
            << "queue_directory = " << (dir_ / "queue").string() << "\n"
            << "data_directory = " << (dir_ / "data").string() << "\n"
            << "maillog_file = " << (dir_ / "maillog").string() << "\n"
            << "maillog_file_prefixes = " << dir_.string() << "\n"
            << "myhostname = mta.lumesca.test\nmydomain = lumesca.test\nmyorigin = lumesca.test\n"
            << "mydestination =\nalias_maps =\nalias_database =\nrelayhost =\n"
            << "inet_interfaces = 127.0.0.1\ninet_protocols = ipv4\nmynetworks = 127.0.0.0/8\n"
            << "smtpd_tls_security_level = none\nsmtp_tls_security_level = none\n"
            // Strict about the greeting and the sender, as relays facing the internet are.
            << "smtpd_helo_required = yes\n"
            << "smtpd_helo_restrictions = reject_invalid_helo_hostname, reject_non_fqdn_helo_hostname\n"
            << "smtpd_sender_restrictions = reject_non_fqdn_sender\n"
            << "virtual_mailbox_domains = example.com\n"
            << "virtual_mailbox_base = " << (dir_ / "mail").string() << "\n"
            << "virtual_mailbox_maps = static:received/\n"
            << "virtual_uid_maps = static:" << uid << "\nvirtual_gid_maps = static:" << gid << "\n"
            << "virtual_minimum_uid = 1\n";
    }

    void writeMasterCf() const {
        std::ofstream out(dir_ / "conf" / "master.cf");
        // The fifth column, chroot, is "n" here and in each entry below, so the daemons see the
        // absolute paths of the temporary directory. The "n" in the fourth column of local and
        // virtual leaves them root's rights, which they need to deliver under another uid.
        out << "127.0.0.1:" << port_ << " inet n - n - - smtpd\n";
        for (const char* service :
             {"pickup unix n - n 60 1 pickup", "cleanup unix n - n - 0 cleanup", "qmgr unix n - n 300 1 qmgr",
              "tlsmgr unix - - n 1000? 1 tlsmgr", "rewrite unix - - n - - trivial-rewrite",
              "bounce unix - - n - 0 bounce", "defer unix - - n - 0 bounce", "trace unix - - n - 0 bounce",
              "verify unix - - n - 1 verify", "flush unix n - n 1000? 0 flush", "proxymap unix - - n - - proxymap",
              "smtp unix - - n - - smtp", "relay unix - - n - - smtp", "showq unix n - n - - showq",
              "error unix - - n - - error", "retry unix - - n - - error", "discard unix - - n - - discard",
              "local unix - n n - - local", "virtual unix - n n - - virtual", "lmtp unix - - n - - lmtp",
              "anvil unix - - n - 1 anvil", "scache unix - - n - 1 scache", "postlog unix-dgram n - n - 1 postlogd"}) {
            out << service << "\n";
        }
    }

    std::filesystem::path dir_;
    int port_;
    bool running_ = false;
};

// The recipients of the mails in the maildir, each as often as it arrived; throws for a mail
// that is not whole.
std::multiset<std::string> recipientsIn(const std::filesystem::path& maildir) {
    std::multiset<std::string> recipients;
    for (const auto& file : testing::filesIn(maildir)) {
        // The maildir holds the mail with the local line ends.
        const std::string text = std::regex_replace(testing::readFile(file), std::regex("\n"), "\r\n");
        const auto mail = testing::parseMail(text);
        const auto to = mail.header("To");
        // The tests' mails have one To header and two parts; anything else counts as cut short or
        // damaged.
        if (to.size() != 1 || mail.parts.size() != 2) throw std::runtime_error("not a whole mail: " + file.string());
        recipients.insert(to[0].substr(1, to[0].size() - 2));
    }
    return recipients;
}

class PostfixDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves postfix empty, which is fine because the test body then does not run.
        if (access(kPostfix, X_OK) != 0) GTEST_SKIP() << "postfix is not installed";
        if (geteuid() != 0) GTEST_SKIP() << "a private postfix instance needs root";
        postfix.emplace(dir.path() / "postfix");
    }

    // Fast retries and checks, roomy limits.
    Config smtpConfig() const {
        Config config = testing::testConfig(dir.path() / "unused");
        config.delivery = DeliveryMode::Smtp;
        config.spool = dir.path() / "spool";
        config.smtp.port = postfix->port();
        config.smtp.starttls = false;
        // Must be a fully qualified name, or the HELO restrictions in main.cf turn the mail away.
        config.smtp.heloName = "shares.lumesca.test";
        config.retry = {200ms, 1s, 60s};
        config.relayCheckEvery = 200ms;
        config.maxConnections = 16;
        return config;
    }
    // Counts the spool's "new" directory only. Both tests spool to the same path, so this also
    // works for a server in another process.
    std::size_t queued() const { return testing::filesIn(dir.path() / "spool" / "new").size(); }

    // Declared before postfix and so destroyed after it: the stop command still finds its
    // configuration.
    testing::TempDir dir;
    std::optional<PrivatePostfix> postfix;
};

TEST_F(PostfixDelivery, ABurstWhileTheMtaIsDownIsDeliveredOnceItStarts) {
    testing::RunningServer server(smtpConfig(), makeDelivery(smtpConfig(), [](const std::string&) {}));
    std::set<std::string> accepted;
    for (int i = 0; i < 50; ++i) {
        const std::string recipient = "burst" + std::to_string(i) + "@example.com";
        const auto result = server.post(testing::formBody(testing::fullPalette(recipient)));
        if (result && result->status == 202) accepted.insert(recipient);
    }
    EXPECT_EQ(accepted.size(), 50u);
    // With nothing listening on the SMTP port no mail can have left, so each accepted share must
    // still be in the spool.
    EXPECT_EQ(queued(), 50u);
    const auto health = [&] { return httplib::Client("127.0.0.1", server.port()).Get(kHealthPath); };
    ASSERT_TRUE(eventually([&] { return health()->status == 503; }));
    EXPECT_NE(health()->body.find("does not answer"), std::string::npos) << health()->body;

    postfix->start();
    // An empty spool is not enough, since a mail may still sit in postfix's own queue. Using >=
    // lets a duplicate end the wait and fail the exact count below.
    ASSERT_TRUE(eventually([&] { return testing::filesIn(postfix->maildir()).size() >= 50 && queued() == 0; }))
        << testing::filesIn(postfix->maildir()).size() << " delivered, " << queued() << " queued";
    const auto delivered = recipientsIn(postfix->maildir());
    EXPECT_EQ(std::set<std::string>(delivered.begin(), delivered.end()), accepted);
    EXPECT_EQ(delivered.size(), 50u) << "each delivered once";
    EXPECT_TRUE(eventually([&] { return health()->status == 200; }));
}

// The server as its own process, killed with SIGKILL in the middle of a burst and started
// again on the same spool.
class ServerProcess {
public:
    // Returns once the server has logged its port, which is how a configuration with port 0
    // becomes usable. O_TRUNC keeps a port from an older log from being matched.
    ServerProcess(const std::filesystem::path& config, const std::filesystem::path& log) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A cross build's tests run under an emulator, and so must the server they start.
        const std::string emulator = LUMESCA_EMULATOR, program = LUMESCA_SHARE_SERVER;
        const std::string file = config.string();
        // The pointers refer to the local strings above, which must live until posix_spawn
        // returns. With an emulator, argv[0] is the emulator and the server becomes its first
        // argument.
        std::vector<char*> argv;
        if (!emulator.empty()) argv.push_back(const_cast<char*>(emulator.c_str()));
        argv.insert(argv.end(), {const_cast<char*>(program.c_str()), const_cast<char*>("--config"),
                                 const_cast<char*>(file.c_str()), nullptr});
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start the server");
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        std::smatch found;
        eventually([&] {
            const std::string text = testing::readFile(log);
            if (std::regex_search(text, found, listening)) port_ = std::stoi(found[1]);
            return port_ != 0;
        }, 10s);
        if (port_ == 0) throw std::runtime_error("the server did not start: " + testing::readFile(log));
    }
    ~ServerProcess() { end(SIGTERM); }

    // Waits for the process to be gone, so a successor can take over the spool. A second call does
    // nothing, so the destructor is harmless after an explicit SIGKILL.
    void end(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

TEST_F(PostfixDelivery, KillingTheServerInABurstLosesNoAcceptedShare) {
    postfix->start();
    const auto config = dir.path() / "server.conf";
    // The client limit is far above the 240 posts, which all come from one address, so no share is
    // refused for its rate.
    std::ofstream(config) << "listen = 127.0.0.1:0\ndelivery = smtp\nsmtp_host = 127.0.0.1\nsmtp_port = "
                          << postfix->port() << "\nspool = " << (dir.path() / "spool").string()
                          << "\nsender = share@lumesca.example\nsmtp_helo_name = shares.lumesca.test\n"
                          << "client_rate_limit = 100000\nrecipient_rate_limit = 100\nmax_connections = 16\n"
                          << "retry_first_seconds = 1\nrelay_check_seconds = 1\n";
    std::optional<ServerProcess> server;
    server.emplace(config, dir.path() / "first.log");

    constexpr int kClients = 4;
    constexpr int kEach = 60;
    std::atomic<int> answered{0};
    std::mutex mutex;
    std::set<std::string> accepted;
    const int port = server->port();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; i < kEach; ++i) {
                const std::string recipient = "k" + std::to_string(c) + "-" + std::to_string(i) + "@example.com";
                // A new connection for each share; after the kill the remaining posts fail without
                // a result and are not counted.
                httplib::Client client("127.0.0.1", port);
                client.set_connection_timeout(1s);
                const auto result = client.Post(kSharePath, testing::formBody(testing::cataloguePalette(recipient)),
                                                "application/x-www-form-urlencoded");
                if (result && result->status == 202) {
                    const std::lock_guard lock(mutex);
                    accepted.insert(recipient);
                    ++answered;
                }
            }
        });
    }
    // Polled closely: a fast server answers the rest of the burst within a few tens of ms.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (answered < 60 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    server->end(SIGKILL);
    // After the joins no thread touches accepted any more, so it is read below without the lock.
    for (auto& client : clients) client.join();
    ASSERT_GE(accepted.size(), 60u);
    // Between 60 and 239 accepted shares show that the kill fell inside the burst of 4 * 60 = 240.
    ASSERT_LT(accepted.size(), static_cast<std::size_t>(kClients * kEach)) << "the kill came too late to tell";

    server.emplace(config, dir.path() / "second.log");
    // Looks for each accepted recipient rather than for equal sets: a share can be spooled and
    // then delivered although the kill cut off its answer.
    ASSERT_TRUE(eventually([&] {
        const auto delivered = recipientsIn(postfix->maildir());
        return queued() == 0 && std::all_of(accepted.begin(), accepted.end(),
                                            [&](const std::string& r) { return delivered.count(r) > 0; });
    })) << queued() << " still queued";
    const auto delivered = recipientsIn(postfix->maildir());  // throws for a partial mail
    // The kill can leave half-written files here; none may remain after the restart.
    EXPECT_TRUE(testing::filesIn(dir.path() / "spool" / "tmp").empty());
    // Printed, not asserted, since the kill can fall between postfix taking a mail and the spool
    // dropping it. A recipient delivered three times adds 2.
    std::size_t duplicates = 0;
    for (const auto& recipient : std::set<std::string>(delivered.begin(), delivered.end())) {
        duplicates += delivered.count(recipient) - 1;
    }
    std::cout << accepted.size() << " accepted, " << delivered.size() << " delivered, " << duplicates
              << " duplicates\n";
}

}  // namespace
}  // namespace lumesca::share_server
