#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "platform/qt/services/qt_browser.h"
#include "platform/qt/services/qt_lifecycle.h"
#include "tests/support/doubles_qt.h"

using lumesca::QtBrowser;
using lumesca::QtLifecycle;
using lumesca::reportedArchitecture;

namespace {

// Stands in for the desktop's handlers, so nothing is launched.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url.toString(); }
};

class QtServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumesca::test::ensureQtApp();
        for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    void TearDown() override {
        for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    }

    static constexpr const char* kSchemes[] = {"http", "https", "file", "mailto", "ftp", "javascript", "x-run"};
    UrlCatcher catcher;
};

TEST_F(QtServicesTest, BrowserOpensOnlyWebAddresses) {
    QtBrowser browser;
    EXPECT_TRUE(browser.open("http://www.example.com/lipstick?id=3", "_self"));
    EXPECT_TRUE(browser.open("https://example.org/", ""));
    for (const char* refused : {"file:///etc/passwd", "mailto:a@b.org", "ftp://example.com/x", "javascript:alert(1)",
                                "x-run:/bin/sh", "/usr/bin/xterm", "www.example.com", "http://", "", "http://exa mple"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(browser.open(refused, "_self"));
    }
    EXPECT_EQ(catcher.urls, (QStringList{"http://www.example.com/lipstick?id=3", "https://example.org/"}));
}

TEST(Lifecycle, ArchitectureIsArmForEveryArmProcessor) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"", "arm", "ARM"},   {"", "arm64", "ARM"},      {"", "x86_64", "x86_64"},
        {"", "i386", "i386"}, {"ARM", "x86_64", "ARM"},  {"MIPS", "arm64", "MIPS"},
    };
    for (const auto& [override, cpu, expected] : cases) {
        SCOPED_TRACE(override + "/" + cpu);
        EXPECT_EQ(reportedArchitecture(override, cpu), expected);
    }
}

TEST_F(QtServicesTest, OnlyTheActiveStateActivates) {
    QtLifecycle lifecycle;
    std::vector<std::string> events;
    lifecycle.onActivate([&] { events.push_back("activate"); });
    lifecycle.onDeactivate([&] { events.push_back("deactivate"); });
    // The platform reports state changes through this signal; offscreen never deactivates.
    for (auto state : {Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationHidden,
                       Qt::ApplicationSuspended})
        Q_EMIT qGuiApp->applicationStateChanged(state);
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "activate", "deactivate", "deactivate"}));
}

TEST_F(QtServicesTest, NoHandlersAfterTheLifecycleIsGone) {
    bool called = false;
    {
        QtLifecycle lifecycle;
        lifecycle.onActivate([&] { called = true; });
    }
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(called);
}

TEST_F(QtServicesTest, QuitEndsTheEventLoop) {
    QtLifecycle lifecycle;
    QTimer::singleShot(0, [&] { lifecycle.quit(); });
    QTimer fallback;
    fallback.callOnTimeout([] { QCoreApplication::exit(1); });
    fallback.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace

#include "qt_services_test.moc"
