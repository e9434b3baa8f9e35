// End to end through a real SMTP conversation with a local sink (python3-aiosmtpd).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "server/server.h"
#include "tests/server/support.h"

extern char** environ;

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

// Imports the module in the configured interpreter and uses the exit status as the answer, so a
// missing interpreter counts as unavailable just like a missing module.
bool sinkAvailable() {
    const std::string probe = std::string(LUMESCA_PYTHON) + " -c 'import aiosmtpd' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// The sink as a child process: started with its stdin and stdout on pipes, stopped by
// closing its stdin (and, should it hang, by a signal to its own pid).
class SmtpSink {
public:
    // Wires two pipes to the child, spawns it and then blocks in readPort until the sink has
    // announced its port, so a constructed SmtpSink is ready for connections.
    SmtpSink(const std::filesystem::path& dir, const std::string& user, const std::string& password) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        // The child must not keep the write end of its own stdin: with that copy open it would not
        // see end of file when the destructor closes stdin_.
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string script = LUMESCA_SMTP_SINK;
        const std::string directory = dir.string();
        const std::string python = LUMESCA_PYTHON;
        // argv takes non-const pointers, hence the casts. They point into the local strings above
        // and the constructor's arguments, which must stay alive until the spawn call returns.
        std::vector<char*> argv{const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                                const_cast<char*>(directory.c_str()), const_cast<char*>("--user"),
                                const_cast<char*>(user.c_str()), const_cast<char*>("--password"),
                                const_cast<char*>(password.c_str()), nullptr};
        const int spawned = posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent lets go of the child's ends. If it held on to output[1], stdout_ would not
        // reach end of file even after the child had exited.
        close(input[0]);
        close(output[1]);
        stdin_ = input[1];
        stdout_ = output[0];
        // posix_spawnp returns the error number directly instead of setting errno. The check waits
        // until here so that the file actions and the child's pipe ends are released in both
        // cases.
        if (spawned != 0) throw std::runtime_error("cannot start the SMTP sink");
        port_ = readPort();
    }

    ~SmtpSink() {
        close(stdin_);
        close(stdout_);
        // Polls up to 50 times at 100 ms, about five seconds, for the child to leave by itself.
        // WNOHANG makes waitpid return 0 while it is still running.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(100ms);
        }
        kill(pid_, SIGKILL);
        // SIGKILL cannot be ignored, so this blocking wait ends soon, and it reaps the child so
        // that no zombie remains.
        waitpid(pid_, nullptr, 0);
    }

    int port() const { return port_; }

private:
    // Collects the first line of the sink's output one byte at a time and takes the port from it:
    // "READY 8025" followed by a newline yields 8025, because stoi stops at the newline.
    int readPort() const {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + 10s;
        char c = 0;
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd entry{stdout_, POLLIN, 0};
            // The 100 ms limit on poll brings control back to the loop condition, so a silent sink
            // cannot hold the test past the ten-second deadline.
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

class SmtpDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is not run, so the bodies can rely on
        // sink holding a value.
        if (!sinkAvailable()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
        std::filesystem::create_directories(received());
        sink.emplace(received(), "mailer", "relay-secret");
    }

    // Needs the sink from SetUp, whose port it puts into the configuration. The sink expects
    // "relay-secret", so passing another password produces a refused login.
    void startServer(const std::string& password) {
        Config config = testing::testConfig(dir.path() / "unused");
        config.delivery = DeliveryMode::Smtp;
        config.smtp.host = "127.0.0.1";
        config.smtp.port = sink->port();
        config.smtp.starttls = false;
        config.smtp.user = "mailer";
        config.smtp.password = password;
        config.smtp.timeout = 5s;
        checkConfig(config);
        // Built in place because RunningServer holds a mutex and can be neither copied nor moved.
        server.emplace(config, makeDelivery(config));
    }

    std::filesystem::path received() const { return dir.path() / "received"; }

    // Members are destroyed in reverse order: the server goes first, then the sink it talks to,
    // and last the directory the sink was given.
    testing::TempDir dir;
    std::optional<SmtpSink> sink;
    std::optional<testing::RunningServer> server;
};

TEST_F(SmtpDelivery, RelayReceivesOneMailForOneRecipient) {
    startServer("relay-secret");
    const auto result = server->post(testing::formBody(testing::fullPalette("someone+tag@example.com")));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;

    const auto files = testing::filesIn(received());
    ASSERT_EQ(files.size(), 1u);
    const std::string stored = testing::readFile(files[0]);
    // The stored file starts with envelope lines, then an empty line, then the mail itself.
    // Skipping the two newlines at split + 2 gives parseMail the first header.
    const std::size_t split = stored.find("\n\n");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(stored.substr(0, split),
              "from: share@lumesca.example\nrcpt: someone+tag@example.com\nauth: mailer");

    const auto mail = testing::parseMail(stored.substr(split + 2));
    EXPECT_EQ(mail.header("To"), std::vector<std::string>{"<someone+tag@example.com>"});
    ASSERT_EQ(mail.parts.size(), 2u);
    for (const auto& part : mail.parts) {
        std::size_t last = 0;
        for (const SlotFields& slot : kSlots) {
            // Searching from the previous hit checks order as well as presence: a slot whose
            // colour stands before that of its predecessor in kSlots is not found.
            const std::size_t at = part.text.find(std::string(slot.displayName) + " Colour", last);
            ASSERT_NE(at, std::string::npos) << slot.displayName;
            last = at;
        }
        EXPECT_NE(part.text.find("http://shop.example.com/p/"), std::string::npos);
    }
}

TEST_F(SmtpDelivery, RefusedLoginGets503AndKeepsThePasswordOutOfTheLog) {
    startServer("wrong-secret");
    const auto result = server->post(testing::formBody(testing::emptyPalette("a@example.com")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 503);
    EXPECT_TRUE(testing::filesIn(received()).empty());
    for (const auto& line : server->logLines()) {
        // Both the sink's password and the wrong one contain "secret", so one search covers the
        // two.
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace lumesca::share_server
