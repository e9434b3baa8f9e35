/*
 * Exercises the network services without their module and with it. DeferredNetwork must answer a
 * post and accept page views even when there is no module to load. The second test loads the
 * module itself, resolves its create function and posts through the services that function
 * returns.
 */
#include <gtest/gtest.h>

#include <QLibrary>
#include <QTest>

#include <memory>
#include <optional>

#include "platform/qt/services/network_services.h"
#include "tests/support/doubles_http_server.h"
#include "tests/support/doubles_qt.h"

using lumesca::CreateNetworkServices;
using lumesca::DeferredNetwork;
using lumesca::HttpResult;
using lumesca::NetworkServices;
using lumesca::test::LoopbackHttpServer;

namespace {

std::optional<HttpResult> postAndWait(lumesca::HttpClient& http, const std::string& url, bool& calledAtOnce) {
    std::optional<HttpResult> result;
    http.postForm(url, {{"a", "1"}}, [&](const HttpResult& r) { result = r; });
    // Read before the event loop runs, so true means the callback came from inside postForm.
    calledAtOnce = result.has_value();
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 5000);
    return result;
}

// The test program has no module beside it: posts fail the way a dead network fails them.
TEST(NetworkModule, WithoutTheModuleAPostFailsLaterAndPageViewsGoNowhere) {
    lumesca::test::ensureQtApp();
    LoopbackHttpServer server;
    DeferredNetwork network("");
    // Starts as true, so the check below passes only if postAndWait has cleared it.
    bool calledAtOnce = true;
    const auto result = postAndWait(network, server.url("/x"), calledAtOnce);
    EXPECT_FALSE(calledAtOnce);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->status, 0);
    EXPECT_FALSE(result->error.empty());
    EXPECT_TRUE(server.requests().empty());
    network.createTracker("UA-1")->trackPageView("/a");
    EXPECT_EQ(network.inFlight(), 0);
}

TEST(NetworkModule, TheModulesServicesPostAndCountWhatIsOnItsWay) {
    lumesca::test::ensureQtApp();
    QLibrary module(QStringLiteral(LUMESCA_NETWORK_MODULE));
    // Resolves every symbol at load time, so one that is absent fails the load here and not a
    // later call.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // resolve loads the library if needed and returns null on failure. The cast is unchecked, so
    // the exported function must match CreateNetworkServices exactly.
    auto create = reinterpret_cast<CreateNetworkServices>(module.resolve(lumesca::kCreateNetworkServices));
    ASSERT_NE(create, nullptr) << module.errorString().toStdString();
    LoopbackHttpServer server;
    // The caller owns the services. Declared after module, they are destroyed before it.
    std::unique_ptr<NetworkServices> services(create(""));
    std::optional<HttpResult> result;
    services->http().postForm(server.url("/x"), {{"a", "1"}}, [&](const HttpResult& r) { result = r; });
    // The post counts as soon as postForm returns, before the event loop has run.
    EXPECT_EQ(services->inFlight(), 1);
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 5000);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(services->inFlight(), 0);
    ASSERT_EQ(server.requests().size(), 1u);
}

}  // namespace
