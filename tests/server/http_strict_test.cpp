/*
 * Sends raw bytes to a running share server over loopback and checks that doubtful framing is
 * refused and that a flood of headers costs little memory. Requests are built by hand, since an
 * ordinary HTTP client would not send such malformed heads. The table test opens one connection
 * per case through probe, then compares the outbox with the number of accepted posts. The deadline
 * test drives a DeadlineStream directly on a socket pair.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "server/connection.h"
#include "server/server.h"
#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;

std::string shareBody() { return testing::formBody(testing::fullPalette("probe@example.com")); }

// Frames the body as one chunk. The size is in hexadecimal, so 255 bytes are announced as "ff";
// the zero-size chunk and the empty line after it end the message.
std::string chunked(const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

// The answer's status to raw request bytes, -1 when none came.
int probe(int port, const std::string& request) {
    const int fd = testing::connectLoopback(port);
    testing::sendRaw(fd, request);
    // Closes only the sending side: the server sees the end of input at once instead of waiting
    // for more bytes, and the answer can still be read.
    shutdown(fd, SHUT_WR);
    const std::string answer = testing::receiveAll(fd, 3s);
    close(fd);
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return -1;
    // "HTTP/1.1 " is nine characters long, so the status starts at offset 9, and atoi stops at the
    // space after it.
    return std::atoi(answer.c_str() + 9);
}

// Every way the request head could frame a message differently for two parsers, each with
// the status a strict server owes it; only the well-formed posts are mailed.
TEST(StrictHttp, ProbeTableGetsTheStatusEachCaseIsOwed) {
    // Declared before the server, so it is destroyed after it.
    testing::TempDir dir;
    const Config config = testing::testConfig(dir.path() / "outbox");
    testing::RunningServer server(config, makeDelivery(config));
    const std::string body = shareBody();
    const std::string post = std::string("POST ") + kSharePath + " HTTP/1.1\r\n";
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    const std::string host = "Host: share.example\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const std::vector<Case> cases{
        {"plain post", post + host + form + length + "\r\n" + body, 202},
        {"chunked post", post + host + form + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body), 202},
        {"chunked in capitals", post + host + form + "Transfer-Encoding: Chunked\r\n\r\n" + chunked(body), 202},
        {"HTTP/1.0 without Host", "GET /healthz HTTP/1.0\r\n\r\n", 200},
        {"two equal Content-Length", post + host + form + length + length + "\r\n" + body, 400},
        {"two different Content-Length",
         post + host + form + length + "Content-Length: 3\r\n\r\n" + body, 400},
        {"Content-Length list", post + host + form + "Content-Length: 3, 3\r\n\r\nabc", 400},
        {"negative Content-Length", post + host + form + "Content-Length: -1\r\n\r\n", 400},
        {"Transfer-Encoding with Content-Length",
         post + host + form + "Transfer-Encoding: chunked\r\n" + length + "\r\n" + chunked(body), 400},
        {"unknown coding with Content-Length",
         post + host + form + "Transfer-Encoding: xchunked\r\n" + length + "\r\n" + body, 400},
        {"coding other than chunked", post + host + form + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(body),
         400},
        {"two Transfer-Encoding lines",
         post + host + form + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body), 400},
        {"chunked in HTTP/1.0",
         std::string("POST ") + kSharePath + " HTTP/1.0\r\n" + form + "Transfer-Encoding: chunked\r\n\r\n" +
             chunked(body),
         400},
        {"obs-fold", post + host + form + "X-Note: one\r\n two\r\n" + length + "\r\n" + body, 400},
        {"CR in a value", post + host + form + "X-Note: a\rb\r\n" + length + "\r\n" + body, 400},
        {"NUL in a value", post + host + form + std::string("X-Note: a\0b\r\n", 12) + length + "\r\n" + body, 400},
        {"space before the colon", post + host + form + "Content-Length : 3\r\n\r\nabc", 400},
        {"bare LF line ends", "GET /healthz HTTP/1.1\nHost: x\n\n", 400},
        {"no Host", post + form + length + "\r\n" + body, 400},
        {"two Hosts", post + host + host + form + length + "\r\n" + body, 400},
        {"Host with a path", post + "Host: a/b\r\n" + form + length + "\r\n" + body, 400},
        {"unknown version", "GET /healthz HTTP/1.2\r\nHost: x\r\n\r\n", 400},
        {"POST without a length", post + host + form + "\r\n" + body, 411},
        {"a 17 KiB request line", "GET /" + std::string(17 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"17 KiB of headers", post + host + "X-Big: " + std::string(17 * 1024, 'a') + "\r\n\r\n", 431},
        {"16 KiB of headers in many lines",
         [&] {
             std::string many = post + host;
             // Each line is 22 to 24 bytes, so the 700 lines come to 16,690 bytes, just past 16
             // KiB (16,384), although no single line is long.
             for (int i = 0; i < 700; ++i) many += "X-" + std::to_string(i) + ": aaaaaaaaaaaaaaa\r\n";
             return many + "\r\n";
         }(),
         431},
    };
    int accepted = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(probe(server.port(), c.request), c.status) << c.name;
        accepted += c.status == 202;
    }
    // Three cases expect 202, so exactly three mails must lie in new/. A refused request that was
    // mailed all the same would show up here even if its status was right.
    EXPECT_EQ(testing::filesIn(dir.path() / "outbox" / "new").size(), static_cast<std::size_t>(accepted));
}

// A client that keeps sending must still meet the deadline of the whole request: once it has
// passed, bytes waiting on the socket are not read.
TEST(StrictHttp, TheRequestDeadlineHoldsWhileBytesKeepArriving) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ConnectionSlots slots(1);
    const auto slot = slots.acquire(0ms);
    ASSERT_TRUE(slot);
    // Only the middle value, 20 ms, is shorter than the 40 ms sleep below, so the timeout can come
    // from no other limit.
    DeadlineStream stream(pair[0], ConnectionTimeouts{1000ms, 20ms, 1000ms}, *slot);
    char byte = 0;
    // Three bytes go out and one is read in time, so two are still waiting when the second read
    // fails: it fails for the deadline, not for want of data.
    testing::sendRaw(pair[1], "GET");
    EXPECT_EQ(stream.read(&byte, 1), 1);
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(stream.read(&byte, 1), -1);
    EXPECT_TRUE(stream.timedOut());
    close(pair[0]);
    close(pair[1]);
}

// A high-water mark for the whole process, in KiB on Linux. It never falls, so only the difference
// between two readings tells what a test added.
long peakResidentKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Eight connections each pushing 60 MB of headers as fast as loopback goes: each is answered
// 431 after 16 KiB, and the process's peak memory hardly moves.
TEST(StrictHttp, SixtyMegabyteHeadersLeaveMemoryBounded) {
    testing::TempDir dir;
    const Config config = testing::testConfig(dir.path() / "outbox");
    testing::RunningServer server(config, makeDelivery(config));
    const long before = peakResidentKib();
    // The clients run in the measured process, so they share this one line of 4,011 bytes and send
    // it repeatedly; building 60 MB strings would spoil the reading.
    const std::string line = "X-Flood: " + std::string(4000, 'a') + "\r\n";  // each line one a parser takes
    std::vector<std::thread> attackers;
    std::vector<std::string> answers(8);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        attackers.emplace_back([&, i] {
            const int fd = testing::connectLoopback(server.port());
            testing::sendRaw(fd, std::string("GET /healthz HTTP/1.1\r\nHost: x\r\n"));
            for (std::size_t sent = 0; sent < 60u * 1024 * 1024; sent += line.size()) {
                // MSG_NOSIGNAL turns a send to a closed connection into an error; otherwise
                // SIGPIPE would end the test process. The error is the expected way out of the
                // loop.
                if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) <= 0) break;
            }
            // Each thread writes only its own element of a vector sized beforehand, so no lock is
            // needed; the answers are read after the joins.
            answers[i] = testing::receiveAll(fd, 3s);
            close(fd);
        });
    }
    for (auto& attacker : attackers) attacker.join();
    const long growth = peakResidentKib() - before;
    for (const auto& answer : answers) EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 431") << answer.substr(0, 40);
    EXPECT_LT(growth, 8 * 1024) << "peak grew by " << growth << " KiB";
}

}  // namespace
}  // namespace lumesca::share_server
