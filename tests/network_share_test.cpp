// The share request over the real HTTP client against loopback servers that misbehave:
// refuse, never answer, drip a byte a second, reset halfway, answer 500, redirect. A
// hundred sends in a row: every request ends within its deadline, none is left behind,
// the event loop keeps running, the form's status line tells of the last answer, and the
// screens end otherwise exactly as with a server that answers at once.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/services/network/qt_http.h"
#include "platform/qt/shell/script_runner.h"
#include "tests/looks_flow.h"
#include "tests/support/app_fixture.h"
#include "tests/support/doubles_http_server.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::AppFixture;
using test::AppOptions;
using test::LoopbackHttpServer;

// Short client limits, so that a hundred stuck requests end within seconds.
constexpr int kIdleMs = 1200;
constexpr int kTotalMs = 2000;
// Scheduling slack on a loaded machine on top of the deadline.
constexpr int kSlackMs = 400;
constexpr int kMaxStallMs = 100;
constexpr int kSends = 100;
constexpr double kFrameSeconds = 1.0 / 60;
constexpr const char* kStatusLine = "app/shareMC/sendingTxt";
constexpr const char* kUnreachable = "Could not reach the share service";
constexpr const char* kNotSent = "Could not send your palette";

// ---- servers that misbehave -------------------------------------------------------------

// Answers every request, once its head has arrived, in the way its behaviour says.
class BadServer {
public:
    enum class Behaviour { Drip, ResetHalfway, RedirectLoop, Redirect };

    // `redirectTo`: where Redirect sends the client.
    explicit BadServer(Behaviour behaviour, std::string redirectTo = {})
        : behaviour_(behaviour), redirectTo_(std::move(redirectTo)) {
        if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen on 127.0.0.1");
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(server_.serverPort()); }
    int requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            const bool started = head->contains("\r\n\r\n");
            *head += socket->readAll();
            if (started || !head->contains("\r\n\r\n")) return;
            ++requests_;
            answer(socket, head->left(head->indexOf("\r\n")).split(' ').value(1));
        });
    }

    void answer(QTcpSocket* socket, const QByteArray& target) {
        switch (behaviour_) {
        case Behaviour::Drip: drip(socket); break;
        case Behaviour::ResetHalfway:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(500, 'x'));
            socket->flush();
            reset(socket);
            break;
        case Behaviour::RedirectLoop: redirect(socket, "http://" + host() + target.toStdString()); break;
        case Behaviour::Redirect: redirect(socket, redirectTo_); break;
        }
    }

    // The head of a valid answer, then one byte of its body a second: never idle long
    // enough for the idle timeout, so only the request's deadline ends it.
    static void drip(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        timer->start(1000);
    }

    // A hard close: the peer sees a reset, not an orderly end.
    static void reset(QTcpSocket* socket) {
        const linger hard{1, 0};
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
    }

    static void redirect(QTcpSocket* socket, const std::string& to) {
        socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + QByteArray::fromStdString(to) +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    Behaviour behaviour_;
    std::string redirectTo_;
    QTcpServer server_;
    int requests_ = 0;
};

// A port where nothing listens: a server that was there a moment ago.
std::string closedPort() {
    QTcpServer gone;
    EXPECT_TRUE(gone.listen(QHostAddress::LocalHost));
    return "127.0.0.1:" + std::to_string(gone.serverPort());
}

// ---- the client, timed ------------------------------------------------------------------

// The real client; each request's time from post to completion is recorded.
class TimedHttp : public HttpClient {
public:
    TimedHttp() : real_(kIdleMs, kTotalMs) { clock_.start(); }

    void postForm(const std::string& url, const FormVariables& vars,
                  std::function<void(const HttpResult&)> done) override {
        const qint64 posted = clock_.elapsed();
        ++posted_;
        real_.postForm(url, vars, [this, posted, done = std::move(done)](const HttpResult& result) {
            durationsMs_.push_back(clock_.elapsed() - posted);
            if (done) done(result);
        });
    }

    int posted() const { return posted_; }
    int finished() const { return static_cast<int>(durationsMs_.size()); }
    qint64 longestMs() const {
        return durationsMs_.empty() ? 0 : *std::max_element(durationsMs_.begin(), durationsMs_.end());
    }
    int inFlight() const { return real_.inFlight(); }

private:
    QtHttpClient real_;
    QElapsedTimer clock_;
    int posted_ = 0;
    std::vector<qint64> durationsMs_;
};

// The longest time between two turns of the event loop while it lives.
class Heartbeat {
public:
    Heartbeat() {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longestGapMs_ = std::max(longestGapMs_, clock_.restart()); });
        timer_.start(5);
    }
    qint64 longestGapMs() const { return std::max(longestGapMs_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longestGapMs_ = 0;
};

// ---- a hundred sends --------------------------------------------------------------------

struct Outcome {
    int posted = 0, finished = 0, inFlight = 0;
    qint64 longestRequestMs = 0, longestStallMs = 0;
    std::string dump;  // elements and fields at the end, the share host written as HOST
    std::string status;  // the form's status line, left out of the dump
};

std::string withoutHost(std::string dump, const std::string& host) {
    for (std::size_t at; (at = dump.find(host)) != std::string::npos;) dump.replace(at, host.size(), "HOST");
    return dump;
}

std::string dumpOf(AppFixture& f) {
    ScriptHooks hooks;
    hooks.fields = [&] { return f.app().fieldValues(); };
    hooks.analytics = [&] { return f.pageViews(); };
    QJsonObject dump = QJsonDocument::fromJson(QByteArray::fromStdString(ScriptRunner(f.scene(), hooks, 1).dumpJson())).object();
    QJsonObject elements = dump["elements"].toObject();
    QJsonObject status = elements[kStatusLine].toObject();
    status.remove("text");
    elements[kStatusLine] = status;
    dump["elements"] = elements;
    return QJsonDocument(dump).toJson().toStdString();
}

// A frame of the virtual clock, and a little real time for the network.
void frame(AppFixture& f) {
    f.advance(kFrameSeconds);
    QTest::qWait(10);
}

// On the palette with the share form open: fifty taps on submit, then fifty Enter
// presses, a few frames apart, then the form's close and the requests' ends.
Outcome sendAHundred(const std::string& host) {
    TimedHttp http;
    AppOptions options;
    options.http = &http;
    AppFixture f(options);
    f.settings().shareHost = host;
    f.storeProfile(12, 1, 3, 4);
    f.launch();
    test::openLook(f, 2);
    f.tap("app/makeupPalete/shareBttn");
    f.advance(1);
    f.element("app/shareMC/emailAddress").setText("someone@example.org");

    Outcome o;
    {
        Heartbeat heartbeat;
        for (int i = 0; i < kSends; ++i) {
            if (i < kSends / 2) {
                f.tap("app/shareMC/submitButton");
            } else {
                f.input().press(DeviceKey::Enter);
            }
            for (int n = 0; n < 3; ++n) frame(f);
        }
        f.advance(3);
        (void)QTest::qWaitFor([&] { return http.finished() == http.posted(); }, kTotalMs + kSlackMs);
        o.longestStallMs = heartbeat.longestGapMs();
    }
    o.posted = http.posted();
    o.finished = http.finished();
    o.inFlight = http.inFlight();
    o.longestRequestMs = http.longestMs();
    o.dump = withoutHost(dumpOf(f), host);
    o.status = f.element(kStatusLine).text();
    return o;
}

class NetworkShare : public ::testing::Test {
protected:
    void SetUp() override { test::ensureQtApp(); }

    // The screens after a hundred sends to a server that answers at once.
    static const std::string& answeredDump() {
        static const std::string dump = [] {
            LoopbackHttpServer server(200);
            return sendAHundred(hostOf(server)).dump;
        }();
        return dump;
    }

    static std::string hostOf(const LoopbackHttpServer& server) {
        const std::string url = server.url("");
        return url.substr(std::string("http://").size());
    }

    static void expectWellBehaved(const Outcome& o) {
        EXPECT_EQ(o.posted, kSends);
        EXPECT_EQ(o.finished, o.posted) << "requests never ended";
        EXPECT_EQ(o.inFlight, 0) << "requests were left behind";
        EXPECT_LE(o.longestRequestMs, kTotalMs + kSlackMs) << "a request outlived its deadline";
        EXPECT_LE(o.longestStallMs, kMaxStallMs) << "the event loop stalled";
        EXPECT_EQ(o.dump, answeredDump()) << "the network changed what is on screen";
    }
};

TEST_F(NetworkShare, AServerThatAnswersAtOnceGetsEverySend) {
    LoopbackHttpServer server(200);
    const Outcome o = sendAHundred(hostOf(server));
    expectWellBehaved(o);
    EXPECT_EQ(o.status, "Sent: check your inbox in a few minutes");
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kSends));
    EXPECT_LT(o.longestRequestMs, kIdleMs) << "answered requests should not wait for a timeout";
}

TEST_F(NetworkShare, AnswersThatAreErrorsOrSilence) {
    struct Case {
        const char* name;
        int status;
        bool silent;
        const char* says;
    };
    for (const Case c : {Case{"500", 500, false, "The share service is not available: try again later"},
                         Case{"accepts and never answers", 200, true, kUnreachable}}) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(c.status, c.silent);
        const Outcome o = sendAHundred(hostOf(server));
        expectWellBehaved(o);
        EXPECT_EQ(o.status, c.says);
        EXPECT_GT(server.requests().size(), 0u) << "nothing reached the server";
    }
}

// The address goes to the share host only: a redirect, which would post the form again
// wherever it points, is not followed.
TEST_F(NetworkShare, ARedirectDoesNotTakeTheAddressElsewhere) {
    LoopbackHttpServer elsewhere(200);
    BadServer server(BadServer::Behaviour::Redirect, elsewhere.url("/tools/email_makeup_list.php"));
    const Outcome o = sendAHundred(server.host());
    expectWellBehaved(o);
    EXPECT_EQ(o.status, kNotSent);
    EXPECT_EQ(server.requests(), kSends);
    EXPECT_EQ(elsewhere.requests().size(), 0u) << "the share request was sent on to where the redirect pointed";
}

TEST_F(NetworkShare, ARefusedConnection) {
    const Outcome o = sendAHundred(closedPort());
    expectWellBehaved(o);
    EXPECT_EQ(o.status, kUnreachable);
}

TEST_F(NetworkShare, AnswersThatDripCutOffOrRedirect) {
    struct Case {
        const char* name;
        BadServer::Behaviour behaviour;
        const char* says;
    };
    const Case cases[] = {
        {"a byte a second", BadServer::Behaviour::Drip, kUnreachable},
        {"reset halfway", BadServer::Behaviour::ResetHalfway, kUnreachable},
        {"redirect to itself", BadServer::Behaviour::RedirectLoop, kNotSent},
        {"redirect to a closed port", BadServer::Behaviour::Redirect, kNotSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BadServer server(c.behaviour, "http://" + closedPort() + "/tools/email_makeup_list.php");
        const Outcome o = sendAHundred(server.host());
        expectWellBehaved(o);
        EXPECT_EQ(o.status, c.says);
        EXPECT_GT(server.requests(), 0) << "nothing reached the server";
        if (c.behaviour == BadServer::Behaviour::Drip) {
            EXPECT_GT(o.longestRequestMs, kIdleMs) << "the drip did not hold the request past the idle timeout";
        }
    }
}

}  // namespace
}  // namespace lumesca
