// A share through the real HTTP client to a loopback server: what arrives is exactly the
// palette and the address as typed, reserved characters and all; what the server answers
// is what the form's status line says.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "platform/qt/services/network/qt_http.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/shell/headless.h"
#include "tests/looks_flow.h"
#include "tests/support/doubles_http_server.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

// "http://127.0.0.1:PORT/" -> "127.0.0.1:PORT"
std::string hostOf(const std::string& url) {
    const std::string rest = url.substr(url.find("//") + 2);
    return rest.substr(0, rest.find('/'));
}

// A returning user (profile type 23) on the main menu, sharing to `server` through `http`.
std::unique_ptr<test::AppFixture> launchSharingTo(const test::LoopbackHttpServer& server, HttpClient& http) {
    test::AppOptions options;
    options.http = &http;
    auto f = std::make_unique<test::AppFixture>(options);
    f->settings().shareHost = hostOf(server.url("/"));
    f->storeProfile(23, 2, 2, 4);
    f->launch();
    return f;
}

TEST(ShareOverLoopback, TheServerReceivesThe37VariablesWithReservedCharactersIntact) {
    test::ensureQtApp();
    test::LoopbackHttpServer server;
    QtHttpClient http(2000, 5000);
    const auto app = launchSharingTo(server, http);
    test::AppFixture& f = *app;
    test::openLook(f, 3);
    f.tap("app/makeupPalete/shareBttn");
    f.advance(0.5);
    const std::string address = "a+b c&d=e%25f@\xc3\xbc.example";
    f.element("app/shareMC/emailAddress").setText(address);
    // The entry is one line; a palette text carries the line breaks.
    f.app().pLipstickDesc = "Line one.\r\nLine two & more = 100%";
    f.tap("app/shareMC/submitButton");

    ASSERT_TRUE(server.waitForRequests(1));
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/tools/email_makeup_list.php");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    const FormVariables vars = decodeForm(request.body);
    const std::map<std::string, std::string> byName(vars.begin(), vars.end());
    EXPECT_EQ(vars.size(), 37u);
    EXPECT_EQ(byName.size(), 37u);
    EXPECT_EQ(byName.at("emailAddress"), address);
    EXPECT_EQ(byName.at("Lipstick_Link"), f.app().pLipstickURL);
    EXPECT_EQ(byName.at("Lipstick_Description"), "Line one.\r\nLine two & more = 100%");
    EXPECT_EQ(byName.at("Eye_Shadow_Product"), f.app().pEyeBaseProductID);
    EXPECT_EQ(byName.at("Blush_Description"), f.app().pCheeksDesc);
    // No reserved character travels bare, so the body has exactly 36 separators.
    EXPECT_EQ(std::count(request.body.begin(), request.body.end(), '&'), 36);
    EXPECT_EQ(request.body.find('+'), std::string::npos);
    EXPECT_EQ(request.body.find('\r'), std::string::npos);
}

TEST(ShareOverLoopback, TheStatusLineReadsTheServersAnswer) {
    test::ensureQtApp();
    const std::pair<int, std::string> cases[] = {
        {202, "Sent: check your inbox in a few minutes"},
        {422, "That address does not look right"},
        {429, "Too many shares for now: try again later"},
        {503, "The share service is not available: try again later"},
    };
    for (const auto& [status, says] : cases) {
        SCOPED_TRACE(status);
        test::LoopbackHttpServer server(status);
        QtHttpClient http(2000, 5000);
        const auto f = launchSharingTo(server, http);
        f->input().press(DeviceKey::Enter);
        const Element& line = f->element("app/shareMC/sendingTxt");
        EXPECT_TRUE(QTest::qWaitFor([&] { return http.inFlight() == 0; }, 5000));
        EXPECT_EQ(line.text(), says);
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// Virtual time in a script outruns any real answer; a wait lets it land first.
TEST(ShareOverLoopback, AHeadlessScriptSeesTheAnswerAfterItsNextWait) {
    test::ensureQtApp();
    test::LoopbackHttpServer server(429);
    QtHttpClient http(2000, 5000);
    test::TempDir dir;
    QtStoreProvider stores(dir.path());
    Settings settings;
    settings.shareHost = hostOf(server.url("/"));
    RecordingAnalytics analytics;
    const std::unique_ptr<Scene> scene = Scene::load(":/scene/scene.json");
    const HeadlessRun run{*scene, settings, stores, http, analytics, "ARM", 1,
                          [&] { return http.inFlight() > 0; }, {}, {}};
    const std::string dump = dir.file("dump.json");
    ASSERT_EQ(runHeadlessScript(run, "wait 1\nkey enter\nwait 0\ndump " + dump + "\n", "share"), "");

    QFile file(QString::fromStdString(dump));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject elements = QJsonDocument::fromJson(file.readAll()).object()["elements"].toObject();
    EXPECT_EQ(elements["app/shareMC/sendingTxt"].toObject()["text"].toString().toStdString(),
              "Too many shares for now: try again later");
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace lumesca
