/*
 * Runs the share server on loopback and checks it from outside, by its answers, the mail files in
 * its outbox and its log lines. The ShareHttp fixture owns a fresh directory and the server; a
 * test calls start or startWithSlots first, since the server does not exist before that.
 * Well-formed posts go through the server's own post helper, while tests of slow, silent or
 * lingering clients use raw sockets to control when bytes are sent. Accepted mail is looked for in
 * new/, and refusals are also checked to leave nothing in tmp/.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>

#include "looks/catalogue.h"
#include "server/outbox.h"
#include "server/server.h"
#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

using namespace std::chrono_literals;
using testing::formBody;

// A server delivering into a fresh outbox, with optional changes to the test settings.
class ShareHttp : public ::testing::Test {
protected:
    // The changes are applied before the server and its delivery are built, because both take
    // their settings from this config. An empty adjust counts as false and is skipped.
    void start(const std::function<void(Config&)>& adjust = {}) {
        Config config = testing::testConfig(outboxDir());
        if (adjust) adjust(config);
        server.emplace(config, makeDelivery(config));
    }
    // Connections served at once, none of them cut off by a timeout while a test runs.
    void startWithSlots(std::size_t slots) {
        // The 20 s and 30 s limits outlast every sleep and receive in the tests that use this, so
        // an answer such as 408 cannot come from an ordinary timeout there.
        start([slots](Config& c) {
            c.maxConnections = slots;
            c.timeouts.read = 20s;
            c.timeouts.request = 30s;
        });
    }
    std::filesystem::path outboxDir() const { return dir.path() / "outbox"; }
    std::vector<std::filesystem::path> delivered() const { return testing::filesIn(outboxDir() / "new"); }
    // Looks in tmp/ as well as new/, so a mail that was begun and then abandoned counts as written
    // too.
    void expectNothingWritten() const {
        EXPECT_TRUE(delivered().empty());
        EXPECT_TRUE(testing::filesIn(outboxDir() / "tmp").empty());
    }
    // A connection that ends without an answer gives -1, which matches no expected status, so the
    // check fails instead of reading a missing result.
    int status(const std::string& body) const {
        const auto result = server->post(body);
        return result ? result->status : -1;
    }

    // Members are destroyed in reverse order, so the server goes before the directory it delivers
    // into; keep this order.
    testing::TempDir dir;
    std::optional<testing::RunningServer> server;
};

TEST_F(ShareHttp, ValidPostLandsOneMailForOneRecipient) {
    start();
    // In a form body a bare plus sign means a space, so the exact To header below also shows that
    // the tag survives encoding and decoding.
    auto variables = testing::fullPalette("someone+tag@example.com");
    testing::setVariable(variables, "Foundation_Color", "Soft Ivory");
    const auto result = server->post(formBody(variables));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 202);
    EXPECT_EQ(result->body, "accepted");

    const auto files = delivered();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(testing::filesIn(outboxDir() / "tmp").empty());
    const auto mail = testing::parseMail(testing::readFile(files[0]));
    EXPECT_EQ(mail.header("To"), std::vector<std::string>{"<someone+tag@example.com>"});
    EXPECT_TRUE(mail.header("Cc").empty());
    EXPECT_TRUE(mail.header("Bcc").empty());
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[0].headers.at("content-type").rfind("text/plain", 0), 0u);
    EXPECT_EQ(mail.parts[1].headers.at("content-type").rfind("text/html", 0), 0u);
    for (const auto& part : mail.parts) {
        std::size_t last = 0;
        for (const SlotFields& slot : kSlots) {
            // Each search starts where the previous slot was found, so the slots must appear in
            // the order of kSlots, not merely be present.
            const std::size_t at = part.text.find(std::string(slot.displayName) + " Product", last);
            ASSERT_NE(at, std::string::npos) << slot.displayName;
            last = at;
        }
        EXPECT_NE(part.text.find("Soft Ivory"), std::string::npos);
        EXPECT_NE(part.text.find("http://shop.example.com/p/"), std::string::npos);
    }
}

// The test settings let palettes outside the catalogue through, so an empty one is accepted here;
// under the default policy the same form is refused with 422. The charset parameter must not make
// the content type unknown.
TEST_F(ShareHttp, EmptyPaletteStillSends) {
    start();
    const auto result = server->post(formBody(testing::emptyPalette("a@example.com")),
                                     "application/x-www-form-urlencoded; charset=UTF-8");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 202);
    EXPECT_EQ(delivered().size(), 1u);
}

// By default the mail carries only the catalogue's own palettes; anything else is refused
// with 422 and logged, without the address.
TEST_F(ShareHttp, OnlyCataloguePalettesAreMailedByDefault) {
    // Puts the palette policy back to its defaults, which the test settings had loosened.
    start([](Config& c) { c.palettes = {}; });
    ASSERT_EQ(status(formBody(testing::cataloguePalette("private.person@example.com"))), 202);
    ASSERT_EQ(delivered().size(), 1u);
    const auto mail = testing::parseMail(testing::readFile(delivered()[0]));
    EXPECT_NE(mail.parts[0].text.find(std::string(catalogue::entry(catalogue::LookId::Glamour, 12).slots[0].product)),
              std::string::npos);

    auto linked = testing::cataloguePalette("private.person@example.com");
    // Changes a single link of a catalogue palette, so the first refused form differs from the
    // mailed one in one field only.
    testing::setVariable(linked, "Lipstick_Link", "login.evil.example/reset");
    for (const auto& variables : {linked, testing::fullPalette("private.person@example.com"),
                                  testing::emptyPalette("private.person@example.com")}) {
        const auto result = server->post(formBody(variables));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 422);
        EXPECT_EQ(result->body, "only the catalogue's palettes are mailed");
    }
    EXPECT_EQ(delivered().size(), 1u);
    // Seven lines are due: one for each of the four requests and one more with the reason for each
    // of the three refusals.
    const auto lines = server->logLines(7);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "palette refused: only the catalogue's palettes are mailed"), 3);
    // The addresses all begin with "private", so finding that word in a line would mean that a
    // recipient had been logged.
    for (const auto& line : lines) EXPECT_EQ(line.find("private"), std::string::npos) << line;
}

TEST_F(ShareHttp, HeaderInjectionIsRefusedAndSendsNothing) {
    start();
    auto palette = testing::emptyPalette("");
    // Drops the leading recipient variable, so that each body below brings its own emailAddress,
    // or none at all, and the remaining fields follow unchanged.
    palette.erase(palette.begin());
    const std::string rest = "&" + formBody(palette);
    // Line breaks come both raw and percent-encoded, because a check made before decoding would
    // miss the encoded ones. Comma, semicolon and a repeated field try to add a second recipient.
    // The body ending in "%" is followed by the "&" of the rest, so the percent sign never gets
    // its two hex digits.
    const std::vector<std::string> bodies{
        "emailAddress=a%40example.com\r\nBcc: v%40example.org",
        "emailAddress=a%40example.com%0d%0aBcc:%20v%40example.org",
        "emailAddress=a%40example.com%0aBcc:%20v%40example.org",
        "emailAddress=a%40x.example%2Cb%40y.example",
        "emailAddress=a%40x.example%3Bb%40y.example",
        formBody({{"emailAddress", "\"x\" <a@x.example>\r\nBcc: v@y.example"}}),
        formBody({{"emailAddress", "\"x\" <a@x.example>"}}),
        "emailAddress=a%00%40example.com",
        "emailAddress=a%40example.com%00",
        "emailAddress=a%40x.example&emailAddress=b%40y.example",
        "emailAddress=a%40example.com&Foundation_Color=x%0d%0aBcc:%20v%40example.org",
        "emailAddress=a%40example.com&Lipstick_Link=x%00",
        "emailAddress=a%40example.com&Blush_Product=%ff",
        "emailAddress=a%40example.com%",
        "Foundation_Color=no+recipient",
    };
    for (const std::string& body : bodies) {
        const auto result = server->post(body + rest);
        ASSERT_TRUE(result) << body;
        EXPECT_EQ(result->status, 400) << body;
        // A refusal must give its reason, and as plain text, so a browser does not take any of it
        // for markup.
        EXPECT_FALSE(result->body.empty()) << body;
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    }
    expectNothingWritten();
}

TEST_F(ShareHttp, PaletteMarkupArrivesEscaped) {
    start();
    auto variables = testing::fullPalette("a@example.com");
    testing::setVariable(variables, "Eye_Shadow_Color", "<script>alert('x')</script>");
    // These characters have a meaning in form encoding or in HTML, so the value must survive the
    // first and be escaped for the second.
    testing::setVariable(variables, "Mascara_Product", "& = + % # < > \"");
    testing::setVariable(variables, "Blush_Description", ". a tip that starts with a dot");
    ASSERT_EQ(status(formBody(variables)), 202);
    ASSERT_EQ(delivered().size(), 1u);
    const std::string raw = testing::readFile(delivered()[0]);
    // In SMTP a line holding only a dot ends the message, so no line of the raw file may begin
    // with one. The raw text is searched because decoding the parts would hide how the dot was
    // written.
    EXPECT_EQ(raw.find("\r\n."), std::string::npos);
    const auto mail = testing::parseMail(raw);
    ASSERT_EQ(mail.parts.size(), 2u);
    const std::string& html = mail.parts[1].text;
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&amp; = + % # &lt; &gt; &quot;"), std::string::npos);
    // The plain-text part carries the characters as they were typed; escaping belongs to the HTML
    // part alone.
    EXPECT_NE(mail.parts[0].text.find("Product: & = + % # < > \""), std::string::npos);
    EXPECT_NE(mail.parts[0].text.find("Tip: . a tip"), std::string::npos);
}

TEST_F(ShareHttp, OversizeBodiesAndFieldsGet413) {
    start([](Config& c) { c.maxBodyBytes = 4096; });
    // The text before the x's is 43 bytes, so this body of 8,043 bytes passes the 4,096 limit. The
    // next, of 3,043, fits and is refused for its field's length instead. The last, of 2,043, is
    // within both limits.
    EXPECT_EQ(status("emailAddress=a%40example.com&Blush_Product=" + std::string(8000, 'x')), 413);
    EXPECT_EQ(status("emailAddress=a%40example.com&Blush_Product=" + std::string(3000, 'x')), 413);
    expectNothingWritten();
    EXPECT_EQ(status("emailAddress=a%40example.com&Blush_Product=" + std::string(2000, 'x')), 202);
}

TEST_F(ShareHttp, ChunkedBodyPastTheLimitGets413) {
    start([](Config& c) { c.maxBodyBytes = 1024; });
    const int fd = testing::connectLoopback(server->port());
    std::string request = std::string("POST ") + kSharePath +
                          " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
    // Hexadecimal 200 is 512, so the four chunks carry 2,048 bytes against a limit of 1,024. No
    // length is announced up front, so the server has to count while it reads: two chunks just fit
    // and the third goes over.
    for (int i = 0; i < 4; ++i) request += "200\r\n" + std::string(512, 'x') + "\r\n";
    testing::sendRaw(fd, request + "0\r\n\r\n");
    const std::string answer = testing::receiveAll(fd, 3s);
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    expectNothingWritten();
}

TEST_F(ShareHttp, StalledAndTricklingClientsAreCutOff) {
    start();  // read timeout 300 ms, whole request 600 ms
    const std::string head = std::string("POST ") + kSharePath +
                             " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    struct Case {
        const char* name;
        std::string sent;
        bool trickle;
    };
    const std::vector<Case> cases{
        {"stalls in the body", head + "Content-Length: 100\r\n\r\nemailAddress=a", false},
        {"stalls in the headers", head, false},
        {"trickles the headers", head + "X-Slow: " + std::string(40, 'x'), true},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const int fd = testing::connectLoopback(server->port());
        if (c.trickle) {
            for (const char ch : c.sent) {
                testing::sendRaw(fd, std::string(1, ch));
                pollfd answered{fd, POLLIN, 0};
                // Waits up to 50 ms between bytes, well inside the read timeout of 300 ms, so only
                // the limit on the whole request can end this case. Sending stops once the answer
                // is there, as bytes sent to a closed connection can cause a reset that loses the
                // unread answer.
                if (poll(&answered, 1, 50) > 0) break;
            }
        } else {
            testing::sendRaw(fd, c.sent);
        }
        const std::string answer = testing::receiveAll(fd, 3s);
        close(fd);
        const auto took = std::chrono::steady_clock::now() - started;
        // Together these two checks demand a 408; they are kept apart so that a silent close and a
        // wrong status fail with different messages.
        EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 408", 0) == 0) << c.name << ": " << answer;
        EXPECT_FALSE(answer.empty()) << c.name;
        // Trickling all of its roughly 150 bytes would take about 7.5 s, so the bound holds only
        // if the server cuts the client off.
        EXPECT_LT(took, 2s) << c.name;
    }
    expectNothingWritten();
}

TEST_F(ShareHttp, ClientsOverTheirRateGet429) {
    start([](Config& c) { c.clientRate = {2, std::chrono::seconds{60}}; });
    EXPECT_EQ(status(formBody(testing::emptyPalette("one@example.com"))), 202);
    // This refused post uses up the second of the two permits, so the valid one after it is the
    // third within 60 s and gets 429.
    EXPECT_EQ(status("emailAddress=bad"), 400) << "refused posts count too";
    const auto result = server->post(formBody(testing::emptyPalette("two@example.com")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 429);
    EXPECT_EQ(result->get_header_value("Retry-After"), "60");
    EXPECT_EQ(delivered().size(), 1u);
}

TEST_F(ShareHttp, RecipientsOverTheirRateGet429) {
    start([](Config& c) { c.recipientRate = {1, std::chrono::seconds{3600}}; });
    EXPECT_EQ(status(formBody(testing::emptyPalette("victim@example.com"))), 202);
    // Differs from the first address only in capitals and a plus tag, and must still count as the
    // same recipient; otherwise one mailbox could be sent to again and again under variants of its
    // name.
    EXPECT_EQ(status(formBody(testing::emptyPalette("Victim+again@Example.com"))), 429);
    EXPECT_EQ(status(formBody(testing::emptyPalette("other@example.com"))), 202);
    EXPECT_EQ(delivered().size(), 2u);
}

TEST_F(ShareHttp, RoutesByPathAndMethod) {
    start();
    httplib::Client client("127.0.0.1", server->port());
    struct Case {
        std::string method;
        std::string path;
        int status;
        std::string allow;
    };
    const std::vector<Case> cases{
        {"GET", "/healthz", 200, ""},
        {"GET", "/", 404, ""},
        {"POST", "/tools/other.php", 404, ""},
        {"POST", "/tools/email_makeup_list.php/x", 404, ""},
        {"GET", kSharePath, 405, "POST"},
        {"PUT", kSharePath, 405, "POST"},
        {"DELETE", kSharePath, 405, "POST"},
        {"POST", kHealthPath, 405, "GET, HEAD"},
    };
    for (const Case& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        const auto result = client.send(request);
        ASSERT_TRUE(result) << c.method << " " << c.path;
        EXPECT_EQ(result->status, c.status) << c.method << " " << c.path;
        // A missing header reads as an empty string, so the rows with an empty allow also check
        // that no Allow header is sent.
        EXPECT_EQ(result->get_header_value("Allow"), c.allow) << c.method << " " << c.path;
        if (c.status == 200) {
            EXPECT_EQ(result->body, "ok");
        }
    }
    // The path and method are right here, so only the content type can be the cause of the 415.
    EXPECT_EQ(server->post("emailAddress=a%40example.com", "text/plain")->status, 415);
    expectNothingWritten();
}

// A holder that has begun its request keeps its slot, however long it takes.
TEST_F(ShareHttp, ConnectionsOverTheLimitGet503) {
    startWithSlots(1);
    const int holder = testing::connectLoopback(server->port());
    // The request line is complete but the headers are not, so the request has begun and stays
    // unfinished. Without these bytes the holder would be a silent one and could lose its slot to
    // the post below.
    testing::sendRaw(holder, "POST / HTTP/1.1\r\n");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(status(formBody(testing::emptyPalette("a@example.com"))), 503);
    close(holder);
    server->logLines(2);  // the holder's end is logged once its slot is free
    EXPECT_EQ(status(formBody(testing::emptyPalette("a@example.com"))), 202);
}

// A flood of connections that send nothing must not keep requests out: the newcomer takes
// the slot of the longest silent holder, which is answered 408 long before its read timeout.
TEST_F(ShareHttp, ANewcomerTakesTheSlotOfTheLongestSilentHolder) {
    startWithSlots(2);
    const int oldest = testing::connectLoopback(server->port());
    std::this_thread::sleep_for(200ms);  // taken in first on a busy machine too
    const int newer = testing::connectLoopback(server->port());
    std::this_thread::sleep_for(100ms);

    EXPECT_EQ(status(formBody(testing::emptyPalette("a@example.com"))), 202);
    EXPECT_EQ(testing::receiveAll(oldest, 2s).substr(0, 12), "HTTP/1.1 408");
    // The newer holder was just as silent but not the oldest, so it must still have its slot and
    // be served when it speaks at last.
    testing::sendRaw(newer, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(testing::receiveAll(newer, 2s).substr(0, 12), "HTTP/1.1 200");
    close(oldest);
    close(newer);
}

// Clients that stay connected after their answers must not keep the workers from others:
// lingering on each of them in turn, three workers took a second to answer seven requests.
TEST_F(ShareHttp, AnsweredClientsThatStayConnectedDoNotHoldTheWorkers) {
    startWithSlots(1);  // and two spare workers
    const auto started = std::chrono::steady_clock::now();
    std::vector<int> stayed;
    for (int i = 0; i < 6; ++i) {
        stayed.push_back(testing::connectLoopback(server->port()));
        testing::sendRaw(stayed.back(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
        // The answer is read to its end but the socket stays open, so each round leaves one more
        // answered client connected.
        EXPECT_EQ(testing::receiveAll(stayed.back(), 3s).substr(0, 12), "HTTP/1.1 200") << i;
    }
    EXPECT_EQ(httplib::Client("127.0.0.1", server->port()).Get(kHealthPath)->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    for (const int fd : stayed) close(fd);
}

// An outbox that cannot be written (its tmp/ a file): shares get 503 with Retry-After and do
// not use up their recipient's quota, and /healthz says why, until it can be written again.
TEST_F(ShareHttp, AShareThatCannotBeKeptGets503AndCostsNoQuota) {
    // One share an hour per recipient: the 202 at the end, to the address that first got 503, is
    // possible only if the failed attempt was not counted.
    start([](Config& c) { c.recipientRate = {1, std::chrono::seconds{3600}}; });
    const auto health = [&] { return httplib::Client("127.0.0.1", server->port()).Get(kHealthPath); };
    ASSERT_EQ(health()->status, 200);
    // The call removes a directory only when it is empty, so this relies on no earlier delivery
    // having left a file in tmp/.
    std::filesystem::remove(outboxDir() / "tmp");
    std::ofstream(outboxDir() / "tmp") << "in the way";

    const auto refused = server->post(formBody(testing::emptyPalette("a@example.com")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "60");
    const auto sick = health();
    EXPECT_EQ(sick->status, 503);
    EXPECT_EQ(sick->body.rfind("outbox: cannot write " + (outboxDir() / "tmp").string(), 0), 0u) << sick->body;
    const auto lines = server->logLines(3);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("cannot keep the mail: ", 0) == 0;
    }));

    std::filesystem::remove(outboxDir() / "tmp");
    std::filesystem::create_directory(outboxDir() / "tmp");
    EXPECT_EQ(status(formBody(testing::emptyPalette("a@example.com"))), 202);
    EXPECT_EQ(health()->status, 200);
    EXPECT_EQ(delivered().size(), 1u);
}

TEST_F(ShareHttp, LogsOneLinePerRequestWithoutTheAddress) {
    start();
    ASSERT_EQ(status(formBody(testing::emptyPalette("private.person@example.com"))), 202);
    ASSERT_EQ(status("emailAddress=bad%0d%0a"), 400);
    const auto lines = server->logLines(2);
    // Stops the test if the count is wrong, since the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("client=127.0.0.1 method=POST path=/tools/email_makeup_list.php status=202"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(" rcpt="), std::string::npos);
    EXPECT_NE(lines[1].find("status=400"), std::string::npos);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("private"), std::string::npos) << line;
        // The second post carried an encoded CR LF, which must not reach the log, where it could
        // break one entry into two.
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace lumesca::share_server
