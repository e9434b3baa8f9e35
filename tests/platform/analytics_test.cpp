/*
 * Runs the page view tracker against a loopback HTTP server and checks the request that reaches
 * it, or that none does. The sending goes on in the event loop, so a test first waits until the
 * expected number of requests is in and only then reads them. queryOf and pathOf take a recorded
 * target apart, so parameters are compared decoded and in no particular order.
 */
#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QTest>
#include <QUrlQuery>

#include <map>
#include <set>

#include "platform/qt/services/network/qt_analytics.h"
#include "tests/support/doubles_http_server.h"
#include "tests/support/doubles_qt.h"

using lumesca::QtAnalytics;
using lumesca::test::LoopbackHttpServer;

namespace {

// Undoes one level of percent encoding. A plus stays a plus, since QUrlQuery does not read it as a
// space, and a name given twice keeps its last value.
std::map<std::string, std::string> queryOf(const std::string& target) {
    const auto mark = target.find('?');
    std::map<std::string, std::string> params;
    if (mark == std::string::npos) return params;
    const QUrlQuery query(QString::fromStdString(target.substr(mark + 1)));
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) params[name.toStdString()] = value.toStdString();
    return params;
}

std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override { lumesca::test::ensureQtApp(); }
};

TEST_F(AnalyticsTest, PageViewIsOneGetWithTheTrackingParameters) {
    LoopbackHttpServer collector;
    QtAnalytics analytics(collector.url("/collect"));
    auto tracker = analytics.createTracker("7");
    tracker->trackPageView("Lumesca  //ACTION - Look Menu Button Pressed");
    ASSERT_TRUE(collector.waitForRequests(1));
    // Keeps the event loop running after the first request, so a second one would still be counted
    // below.
    QTest::qWait(50);
    ASSERT_EQ(collector.requests().size(), 1u);

    const auto& request = collector.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(pathOf(request.target), "/collect");
    auto params = queryOf(request.target);
    // A missing parameter reads as an empty string here, which the next check catches. The value
    // is only required to be digits, then erased so the rest can be compared exactly.
    const std::string random = params["rand"];
    EXPECT_FALSE(random.empty());
    EXPECT_EQ(random.find_first_not_of("0123456789"), std::string::npos) << random;
    params.erase("rand");
    // The %20 left in url after decoding belongs to the value itself: the action name is escaped
    // inside the url, and the url is escaped again as a parameter. Comparing whole maps also fails
    // on an extra parameter.
    EXPECT_EQ(params, (std::map<std::string, std::string>{
                          {"idsite", "7"},
                          {"rec", "1"},
                          {"apiv", "1"},
                          {"action_name", "Lumesca  //ACTION - Look Menu Button Pressed"},
                          {"url", "app://lumesca/Lumesca%20%20//ACTION%20-%20Look%20Menu%20Button%20Pressed"},
                          {"send_image", "0"},
                      }));
}

TEST_F(AnalyticsTest, ReservedCharactersInPathsStayData) {
    LoopbackHttpServer collector;
    // The address already has a query, so the tracker's parameters must join it and leave token
    // intact.
    QtAnalytics analytics(collector.url("/collect?token=abc"));
    auto tracker = analytics.createTracker("1");
    // Sent raw, the & would end the first value at a+b and the # would start a fragment. The last
    // path holds characters of two and three UTF-8 bytes.
    const std::string paths[] = {"a+b&c=d", "100% #1?", "Cr\xC3\xA8me: \xE2\x9C\x93"};
    for (const auto& path : paths) tracker->trackPageView(path);
    ASSERT_TRUE(collector.waitForRequests(3));

    // A multiset, because the three requests may arrive in any order.
    std::multiset<std::string> received;
    for (const auto& request : collector.requests()) {
        auto params = queryOf(request.target);
        EXPECT_EQ(params["token"], "abc");
        received.insert(params["action_name"]);
    }
    EXPECT_EQ(received, std::multiset<std::string>(std::begin(paths), std::end(paths)));
}

TEST_F(AnalyticsTest, EmptyCollectorSendsNothing) {
    // Every request of the process goes through this proxy, wherever it is addressed.
    LoopbackHttpServer proxy;
    const QUrl proxyUrl(QString::fromStdString(proxy.url("")));
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxyUrl.port()));

    QtAnalytics silent("");
    silent.createTracker("1")->trackPageView("Lumesca  //nothing");
    // An HTTP proxy is handed the full address, so this host name never has to resolve.
    QtAnalytics sending("http://collector.invalid/c");
    // This page view shows that the proxy route works; without it, silence from the first tracker
    // would prove nothing.
    sending.createTracker("1")->trackPageView("Lumesca  //something");
    EXPECT_TRUE(proxy.waitForRequests(1));
    QTest::qWait(100);
    // Reset before the ASSERT below, which would leave the test early with the proxy still set for
    // the whole process.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(queryOf(proxy.requests()[0].target)["action_name"], "Lumesca  //something");
}

}  // namespace
