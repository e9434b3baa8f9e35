// The share server as operators run it: Debian's nginx in front (with the configuration the
// docs give), one or three server processes behind it, and Redis sharing their limits, all on
// loopback with private files. Clients connect from their own loopback addresses, nginx and
// the servers talk over 127.0.0.1, the one trusted proxy.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kClientA = "127.0.0.2";
const std::string kClientB = "127.0.0.3";

bool accepts(int port) {
    try {
        close(testing::connectLoopback(port));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void waitUntil(const std::function<bool()>& ready, const std::string& what) {
    for (int i = 0; i < 100; ++i) {
        if (ready()) return;
        std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error(what + " did not come up");
}

// A program of the test, its output in a file; killed and reaped when it goes.
class Process {
public:
    // Everything the child needs is made before the fork: a child of a threaded process may
    // only call what is safe in a signal handler.
    Process(std::vector<std::string> argv, const fs::path& log) {
        std::vector<char*> args;
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        int input[2];
        if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input[0], 0);
            dup2(out, 1);
            dup2(out, 2);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out);
        close(input[0]);
        stdin_ = input[1];
    }
    ~Process() {
        kill(SIGKILL);
        close(stdin_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    void kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;  // open while the program runs: some run until their input ends
};

// A share post from one loopback address, with extra header lines; the status, -1 for none.
int postFrom(const std::string& source, int port, const std::string& body, const std::string& extra = "") {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    testing::sendRaw(fd, std::string("POST ") + kSharePath + " HTTP/1.1\r\nHost: share.example\r\n" +
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + body);
    const std::string answer = testing::receiveAll(fd, 10s);
    close(fd);
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : -1;
}

std::string share(const std::string& recipient) { return testing::formBody(testing::cataloguePalette(recipient)); }

// nginx, up to three share servers and Redis, each with its files in one temp dir.
class BehindNginx : public ::testing::Test {
protected:
    void startRedis() {
        redisPort_ = testing::freePort();
        redis_ = std::make_unique<Process>(
            std::vector<std::string>{LUMESCA_REDIS_SERVER, "--port", std::to_string(redisPort_), "--bind", "127.0.0.1",
                                     "--dir", dir_.path().string(), "--save", "", "--appendonly", "no"},
            dir_.path() / "redis.log");
        waitUntil([&] { return accepts(redisPort_); }, "redis");
    }

    // One more server process, delivering into the shared outbox unless settings say otherwise.
    void startServer(const std::string& settings) {
        const std::size_t index = servers_.size();
        std::ofstream(serverConfig(index)) << "listen = 127.0.0.1:" << ports_.at(index)
                                           << "\ndelivery = outbox\noutbox = " << outbox().string()
                                           << "\ntrusted_proxies = 127.0.0.1\nrequest_timeout_ms = 5000\n"
                                           << settings;
        servers_.emplace_back();
        restartServer(index);
    }
    // The server process of that index again, on its configuration, port and spool.
    void restartServer(std::size_t index) {
        servers_.at(index) = std::make_unique<Process>(
            std::vector<std::string>{LUMESCA_SERVER_BINARY, "--config", serverConfig(index).string()},
            serverLog(index));
        waitUntil([&] { return accepts(ports_.at(index)); }, "share server " + std::to_string(index));
    }

    // The tests' SMTP sink as the local mail system; the settings that deliver to it through
    // a spool of each instance's own.
    void startSink() {
        sink_ = std::make_unique<Process>(
            std::vector<std::string>{LUMESCA_PYTHON, LUMESCA_SMTP_SINK, sinkDir().string()}, dir_.path() / "sink.log");
        const std::regex ready("READY ([0-9]+)");
        std::smatch found;
        waitUntil([&] {
            const std::string log = testing::readFile(dir_.path() / "sink.log");
            return std::regex_search(log, found, ready) && (sinkPort_ = std::stoi(found[1])) > 0;
        }, "the SMTP sink");
    }
    std::string spoolDelivery(std::size_t index) const {
        return "delivery = smtp\nsmtp_host = 127.0.0.1\nsmtp_port = " + std::to_string(sinkPort_) +
               "\nsender = share@lumesca.example\nsmtp_helo_name = shares.lumesca.example\nspool = " +
               (dir_.path() / ("spool" + std::to_string(index))).string() +
               "\nretry_first_seconds = 1\nrelay_check_seconds = 1\n";
    }
    // The recipient of every whole mail the sink received, once per mail.
    std::multiset<std::string> recipientsAtTheSink() const {
        std::multiset<std::string> recipients;
        for (const auto& file : testing::filesIn(sinkDir())) {
            const std::string text = testing::readFile(file);
            const std::size_t body = text.find("\n\n");
            if (body == std::string::npos) continue;  // still being written
            const auto mail = testing::parseMail(text.substr(body + 2));  // throws on a partial mail
            recipients.insert(mail.header("To").at(0));
        }
        return recipients;
    }

    // nginx from the documented site, its upstream the given share server ports.
    void startNginx(std::size_t instances) {
        for (std::size_t i = 0; i < instances; ++i) ports_.push_back(testing::freePort());
        std::string site = testing::readFile(fs::path(LUMESCA_SERVER_DIR) / "nginx-share-proxy.conf.example");
        std::string upstream;
        for (const int port : ports_) upstream += "server 127.0.0.1:" + std::to_string(port) + ";\n";
        nginxPort_ = testing::freePort();
        replaceOnce(site, "server 127.0.0.1:8765;", upstream);
        replaceOnce(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(nginxPort_) + ";");
        const fs::path prefix = dir_.path() / "nginx";
        fs::create_directories(prefix / "logs");
        const std::string p = prefix.string();
        std::ofstream(prefix / "nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << p << "/nginx.pid;\nerror_log " << p
            << "/error.log;\nevents { worker_connections 512; }\nhttp {\naccess_log off;\nclient_body_temp_path " << p
            << "/body;\nproxy_temp_path " << p << "/proxy;\nfastcgi_temp_path " << p << "/fastcgi;\nuwsgi_temp_path "
            << p << "/uwsgi;\nscgi_temp_path " << p << "/scgi;\n"
            << site << "\n}\n";
        nginx_ = std::make_unique<Process>(
            std::vector<std::string>{LUMESCA_NGINX, "-p", p, "-e", p + "/error.log", "-c", p + "/nginx.conf"},
            prefix / "stderr.log");
        waitUntil([&] { return accepts(nginxPort_); }, "nginx");
    }

    static void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << "the documented site no longer has '" << from << "'";
        text.replace(at, from.size(), to);
    }

    std::string sharedLimits(int clientLimit) {
        const fs::path secret = dir_.path() / "tag.secret";
        std::ofstream(secret) << "a secret the instances share\n";
        chmod(secret.c_str(), 0600);
        return "client_rate_limit = " + std::to_string(clientLimit) + "\nrate_limit_store = redis://127.0.0.1:" +
               std::to_string(redisPort_) + "\nrecipient_tag_secret_file = " + secret.string() + "\n";
    }

    fs::path outbox() const { return dir_.path() / "outbox"; }
    fs::path sinkDir() const { return dir_.path() / "sink"; }
    fs::path serverConfig(std::size_t index) const {
        return dir_.path() / ("server" + std::to_string(index) + ".conf");
    }
    fs::path serverLog(std::size_t index) const { return dir_.path() / ("server" + std::to_string(index) + ".log"); }

    // A request's log line is written after its answer: the logs are read once they hold
    // every post the test made, or after two seconds, to show what they hold then.
    std::vector<std::string> logsHolding(std::size_t posts) const {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        for (;;) {
            std::vector<std::string> logs;
            std::size_t seen = 0;
            for (std::size_t i = 0; i < servers_.size(); ++i) {
                logs.push_back(testing::readFile(serverLog(i)));
                for (auto at = logs.back().find("method=POST"); at != std::string::npos;
                     at = logs.back().find("method=POST", at + 1)) {
                    ++seen;
                }
            }
            if (seen >= posts || std::chrono::steady_clock::now() > deadline) return logs;
            std::this_thread::sleep_for(10ms);
        }
    }

    testing::TempDir dir_;
    std::vector<int> ports_;
    int nginxPort_ = 0;
    int redisPort_ = 0;
    int sinkPort_ = 0;
    std::unique_ptr<Process> redis_;
    std::unique_ptr<Process> sink_;
    std::vector<std::unique_ptr<Process>> servers_;
    std::unique_ptr<Process> nginx_;  // last, so it goes first
};

// Through nginx every client used to be the proxy: one client's shares made everyone's a 429.
// Its own X-Forwarded-For, different on every post, does not get it past its limit either.
TEST_F(BehindNginx, OneClientsLimitLeavesOthersAlone) {
    startNginx(1);
    startServer("client_rate_limit = 3\n");
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) {
        statuses.push_back(postFrom(kClientA, nginxPort_, share("a" + std::to_string(i) + "@example.com"),
                                    "X-Forwarded-For: 198.51.100." + std::to_string(i) + "\r\n"));
    }
    EXPECT_EQ(statuses, (std::vector<int>{202, 202, 202, 429}));
    EXPECT_EQ(postFrom(kClientB, nginxPort_, share("b@example.com")), 202);
    const std::string log = logsHolding(5)[0];
    EXPECT_NE(log.find("client=127.0.0.2 method=POST"), std::string::npos) << log;
    EXPECT_NE(log.find("client=127.0.0.3 method=POST"), std::string::npos) << log;
    EXPECT_EQ(log.find("client=198.51.100."), std::string::npos) << log;
}

// Three instances behind one nginx, sharing limits through Redis: a client gets its limit
// across all of them together, and restarting them forgets nothing. The recipient's tag in
// their logs is the same, so one mailbox's abuse shows across the logs.
TEST_F(BehindNginx, ThreeInstancesShareOneLimitThatSurvivesRestarts) {
    startRedis();
    startNginx(3);
    const std::string settings = sharedLimits(5);
    for (int i = 0; i < 3; ++i) startServer(settings);
    int accepted = 0;
    for (int i = 0; i < 12; ++i) accepted += postFrom(kClientA, nginxPort_, share("same@example.com")) == 202;
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(postFrom(kClientB, nginxPort_, share("other@example.com")), 202);

    std::set<std::string> tags;
    int logsWithTag = 0;
    for (const std::string& log : logsHolding(13)) {
        const std::regex tag("client=127\\.0\\.0\\.2 .* status=202 .* rcpt=([0-9a-f]+)");
        bool found = false;
        for (std::sregex_iterator it(log.begin(), log.end(), tag), end; it != end; ++it) {
            tags.insert((*it)[1]);
            found = true;
        }
        logsWithTag += found;
        EXPECT_EQ(log.find("same@"), std::string::npos);
    }
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_GE(logsWithTag, 2);

    for (auto& server : servers_) server->kill(SIGTERM);
    servers_.clear();
    for (int i = 0; i < 3; ++i) startServer(settings);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(postFrom(kClientA, nginxPort_, share("same@example.com")), 429) << i;
}

// One of three instances, each with a spool of its own, is killed outright in the middle of a
// burst: nginx takes the later shares to the two left, those the killed one had in hand get
// no 202 (nginx answers 502), and once it is started again on its spool every share answered
// 202 has reached the mail system, whole. A share may arrive twice: the kill can fall between
// the mail system taking a mail and the spool letting it go.
TEST_F(BehindNginx, AnInstanceKilledInABurstLosesNoAcceptedShare) {
    fs::create_directories(sinkDir());
    startSink();
    startRedis();
    startNginx(3);
    for (std::size_t i = 0; i < 3; ++i) startServer(sharedLimits(10000) + spoolDelivery(i));
    constexpr int kShares = 240;
    constexpr int kClients = 8;
    std::mutex mutex;
    std::vector<std::string> accepted;
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t) {
        clients.emplace_back([&, t] {
            for (int i = t; i < kShares; i += kClients) {
                const std::string recipient = "burst" + std::to_string(i) + "@example.com";
                const int status = postFrom(t % 2 ? kClientA : kClientB, nginxPort_, share(recipient));
                ++answered;
                if (status == 202) {
                    const std::lock_guard lock(mutex);
                    accepted.push_back("<" + recipient + ">");
                }
            }
        });
    }
    waitUntil([&] { return answered >= kShares / 3; }, "a third of the burst");
    servers_[1]->kill(SIGKILL);
    for (auto& client : clients) client.join();
    restartServer(1);

    const auto allArrived = [&] {
        const auto arrived = recipientsAtTheSink();
        return std::all_of(accepted.begin(), accepted.end(), [&](const auto& r) { return arrived.count(r) > 0; });
    };
    for (int i = 0; i < 300 && !allArrived(); ++i) std::this_thread::sleep_for(100ms);
    const auto arrived = recipientsAtTheSink();
    for (const auto& recipient : accepted) EXPECT_TRUE(arrived.count(recipient)) << recipient << " was lost";
    EXPECT_GE(accepted.size(), static_cast<std::size_t>(kShares * 2 / 3));
    const std::set<std::string> distinct(arrived.begin(), arrived.end());
    std::cout << "burst of " << kShares << ": " << accepted.size() << " accepted, " << distinct.size()
              << " delivered, " << arrived.size() - distinct.size() << " of them twice\n";
}

// Redis away: the instance keeps serving on limits of its own, says so in its log and its
// health check, and shares its limits again once Redis answers.
TEST(RedisAway, AnInstanceServesOnItsOwnLimitsAndSaysSo) {
    testing::TempDir dir;
    const int redisPort = testing::freePort();
    Config config = testing::testConfig(dir.path() / "outbox");
    config.clientRate = {2, std::chrono::seconds{60}};
    config.rateLimitStore = "redis://127.0.0.1:" + std::to_string(redisPort);
    config.recipientTagSecret = "secret";
    testing::RunningServer server(config, makeDelivery(config));
    const auto health = [&] { return httplib::Client("127.0.0.1", server.port()).Get(kHealthPath); };
    const std::string body = testing::formBody(testing::fullPalette("a@example.com"));
    EXPECT_EQ(server.post(body)->status, 202);
    EXPECT_EQ(server.post(body)->status, 202);
    EXPECT_EQ(server.post(body)->status, 429);
    const auto away = health();
    ASSERT_TRUE(away);
    EXPECT_EQ(away->status, 200);
    EXPECT_EQ(away->body, "ok; rate_limit_store unreachable: limits are this instance's own");
    const auto lines = server.logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("rate_limit_store unreachable", 0) == 0; }),
              1);

    Process redis({LUMESCA_REDIS_SERVER, "--port", std::to_string(redisPort), "--bind", "127.0.0.1", "--dir",
                   dir.path().string(), "--save", "", "--appendonly", "no"},
                  dir.path() / "redis.log");
    waitUntil([&] { return accepts(redisPort); }, "redis");
    waitUntil([&] { return health()->body == "ok"; }, "the shared limits");
    EXPECT_EQ(server.post(body)->status, 202) << "Redis has counted nothing of this client yet";
    const auto later = server.logLines();
    EXPECT_NE(std::find(later.begin(), later.end(), "rate_limit_store answers again: limits are shared"), later.end());
}

// The recipient's quota counts accepted shares only, in Redis too: a share the outbox could
// not keep gives its place back.
TEST(SharedLimits, AShareNotKeptGivesItsRecipientsPlaceBack) {
    testing::TempDir dir;
    const int redisPort = testing::freePort();
    Process redis({LUMESCA_REDIS_SERVER, "--port", std::to_string(redisPort), "--bind", "127.0.0.1", "--dir",
                   dir.path().string(), "--save", "", "--appendonly", "no"},
                  dir.path() / "redis.log");
    waitUntil([&] { return accepts(redisPort); }, "redis");
    Config config = testing::testConfig(dir.path() / "outbox");
    config.recipientRate = {1, std::chrono::seconds{3600}};
    config.rateLimitStore = "redis://127.0.0.1:" + std::to_string(redisPort);
    config.recipientTagSecret = "secret";
    testing::RunningServer server(config, makeDelivery(config));
    const std::string body = testing::formBody(testing::fullPalette("a@example.com"));
    fs::remove(dir.path() / "outbox" / "tmp");
    std::ofstream(dir.path() / "outbox" / "tmp") << "in the way";
    EXPECT_EQ(server.post(body)->status, 503);
    fs::remove(dir.path() / "outbox" / "tmp");
    fs::create_directory(dir.path() / "outbox" / "tmp");
    EXPECT_EQ(server.post(body)->status, 202);
    EXPECT_EQ(server.post(body)->status, 429);
}

}  // namespace
}  // namespace lumesca::share_server
