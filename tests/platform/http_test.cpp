/*
 * Checks the form encoder and decoder as plain string functions, then QtHttpClient against
 * loopback servers that answer, are gone or stay silent. postForm does not wait for the answer, so
 * the tests run the event loop until the callback has stored its HttpResult. The client's count of
 * posts in flight and its lifetime are checked too, since both decide whether a callback is still
 * to come.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <optional>

#include "platform/http.h"
#include "platform/qt/services/network/qt_http.h"
#include "tests/support/doubles_http_server.h"
#include "tests/support/doubles_qt.h"

using lumesca::decodeForm;
using lumesca::encodeForm;
using lumesca::FormVariables;
using lumesca::HttpResult;
using lumesca::QtHttpClient;
using lumesca::test::LoopbackHttpServer;

namespace {

TEST(FormEncoding, EncodesEveryByteButTheUnreservedOnes) {
    // A space becomes %20, not a plus, and hex digits are upper case. UTF-8 is escaped byte by
    // byte, so C3 A8 turns into %C3%A8. The nul case passes its length, 8, because a plain literal
    // would end at the nul.
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a+b@x.org", "a%2Bb%40x.org"},
        {"& = %", "%26%20%3D%20%25"},
        {"line\r\nnext", "line%0D%0Anext"},
        {"cr\xC3\xA8me", "cr%C3%A8me"},
        {"/?#[]!$'()*,;:", "%2F%3F%23%5B%5D%21%24%27%28%29%2A%2C%3B%3A"},
        {std::string("nul\0byte", 8), "nul%00byte"},
        {"", ""},
    };
    for (const auto& [value, encoded] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(encodeForm({{"v", value}}), "v=" + encoded);
    }
    // Names are escaped like values, pairs keep their order, and an empty value keeps its equals
    // sign.
    EXPECT_EQ(encodeForm({{"a b", "1"}, {"c", ""}, {"d", "&"}}), "a%20b=1&c=&d=%26");
    EXPECT_EQ(encodeForm({}), "");
}

TEST(FormEncoding, DecodesPlusEscapesAndKeepsMalformedEscapes) {
    // An escape needs two hex digits, of either case; otherwise the percent stays as text. Empty
    // pieces between ampersands are dropped, and a name without an equals sign gets an empty
    // value. Pairs are split at the first raw equals sign before unescaping, so k%3Dy=v%3Dw=z
    // gives the name k=y and the value v=w=z.
    const std::pair<std::string, FormVariables> cases[] = {
        {"a=one+two", {{"a", "one two"}}},
        {"a=%2b%2B%41", {{"a", "++A"}}},
        {"a=%G1&b=%4&c=%", {{"a", "%G1"}, {"b", "%4"}, {"c", "%"}}},
        {"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        {"flag&x=", {{"flag", ""}, {"x", ""}}},
        {"k%3Dy=v%3Dw=z", {{"k=y", "v=w=z"}}},
        {"", {}},
    };
    for (const auto& [body, vars] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(decodeForm(body), vars);
    }
}

TEST(FormEncoding, EveryByteSurvivesARoundTrip) {
    std::string allBytes;
    for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
    // The pair with the empty name is encoded with a leading equals sign and must be kept, unlike
    // an empty piece between two ampersands.
    const FormVariables vars = {{allBytes, allBytes}, {"plain", "value"}, {"", "empty name"}};
    EXPECT_EQ(decodeForm(encodeForm(vars)), vars);
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { lumesca::test::ensureQtApp(); }

    // Posts and runs the event loop until the answer, counting the calls of `done`.
    std::optional<HttpResult> postAndWait(QtHttpClient& client, const std::string& url, const FormVariables& vars,
                                          int timeoutMs = 5000) {
        calls = 0;
        std::optional<HttpResult> result;
        client.postForm(url, vars, [&](const HttpResult& r) {
            ++calls;
            result = r;
        });
        (void)QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
        // Still empty if timeoutMs ran out first, so callers assert it before reading its fields.
        return result;
    }

    int calls = 0;
};

TEST_F(HttpTest, FormValuesArriveIntactAtTheServer) {
    LoopbackHttpServer server;
    QtHttpClient client;
    const FormVariables vars = {
        {"email", "a+b@x.org"},        {"amp", "&"},          {"eq", "="},
        {"pct", "%"},                  {"crlf", "one\r\ntwo"}, {"spaces", "  two  spaces "},
        {"utf8", "Cr\xC3\xA8me \xE2\x9C\x93"}, {"empty", ""},   {"name with &=", "v"},
    };
    const auto result = postAndWait(client, server.url("/tools/email_makeup_list.php"), vars);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->error, "");

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/tools/email_makeup_list.php");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    // Decoded independently of decodeForm.
    const QUrlQuery query(QString::fromStdString(request.body));
    FormVariables received;
    // QUrlQuery leaves a plus as it is, so a space sent as a plus would show as a mismatch here.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        received.emplace_back(name.toStdString(), value.toStdString());
    EXPECT_EQ(received, vars);
    EXPECT_EQ(decodeForm(request.body), vars);
}

// ok means that an answer arrived, not that the server was content: a 500 gives ok true, status
// 500 and an empty error.
TEST_F(HttpTest, ErrorStatusIsStillACompleteAnswer) {
    for (int status : {201, 302, 400, 404, 500}) {
        SCOPED_TRACE(status);
        LoopbackHttpServer server(status);
        QtHttpClient client;
        const auto result = postAndWait(client, server.url("/x"), {{"a", "1"}});
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->ok);
        EXPECT_EQ(result->status, status);
        EXPECT_EQ(result->error, "");
    }
}

TEST_F(HttpTest, UnreachableOrUnusableAddressesEndWithAnError) {
    std::string closedPort;
    {
        // Only the address outlives this block. It is well formed, but its server is destroyed
        // before the post, so nothing listens on that port.
        LoopbackHttpServer gone;
        closedPort = gone.url("/x");
    }
    for (const std::string& url : {closedPort, std::string("not a url"), std::string("")}) {
        SCOPED_TRACE(url);
        QtHttpClient client;
        const auto result = postAndWait(client, url, {{"a", "1"}});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->status, 0);
        EXPECT_NE(result->error, "");
        // The post must no longer count once its callback has run, even for an address that cannot
        // be used at all.
        EXPECT_EQ(client.inFlight(), 0);
    }
}

TEST_F(HttpTest, SilentServerTimesOutWithoutBlockingTheEventLoop) {
    struct Case {
        int idleMs, totalMs;
    };
    // Each case lets one limit run out, 200 ms idle or 300 ms in total, while the other is 30
    // seconds away.
    for (const Case c : {Case{200, 30000}, Case{30000, 300}}) {
        SCOPED_TRACE(testing::Message() << "idle " << c.idleMs << " total " << c.totalMs);
        LoopbackHttpServer server(200, /*silent=*/true);
        QtHttpClient client(c.idleMs, c.totalMs);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        // The ticker fires only while the event loop runs. At 20 ms it has time for about ten
        // ticks in the shorter case, so asking for five leaves room on a busy machine.
        ticker.start(20);

        QElapsedTimer clock;
        clock.start();
        int calls = 0;
        std::optional<HttpResult> result;
        client.postForm(server.url("/x"), {{"a", "1"}}, [&](const HttpResult& r) {
            ++calls;
            result = r;
        });
        // Measured before the event loop runs again, so this is the time spent inside postForm
        // alone.
        EXPECT_LT(clock.elapsed(), 100) << "postForm blocked";
        EXPECT_EQ(client.inFlight(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        const qint64 elapsed = clock.elapsed();
        // The lower bounds come to 180 and 280 ms; the 20 ms allow for a timer that fires slightly
        // early.
        EXPECT_GE(elapsed, std::min(c.idleMs, c.totalMs) - 20);
        EXPECT_LT(elapsed, 3000);
        EXPECT_GE(ticks, 5) << "the event loop was blocked";
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->error, "timed out");
        // The request did reach the server, so what timed out was the wait for an answer and not
        // the connection.
        EXPECT_EQ(server.requests().size(), 1u);
        // Lets the loop run on, so that a second callback for the same post would be counted.
        QTest::qWait(100);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(client.inFlight(), 0);
    }
}

TEST_F(HttpTest, DestroyingTheClientDropsPendingCallbacks) {
    LoopbackHttpServer server(200, /*silent=*/true);
    bool called = false;
    {
        QtHttpClient client;
        client.postForm(server.url("/x"), {{"a", "1"}}, [&](const HttpResult&) { called = true; });
        // Makes sure the post is under way when the client is destroyed at the end of this block.
        ASSERT_TRUE(server.waitForRequests(1));
    }
    // Gives a callback still queued the chance to run. The flag lives outside the block, so a late
    // call could still set it.
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

}  // namespace
