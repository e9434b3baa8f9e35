#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

#include "platform/qt/services/qt_browser.h"
#include "platform/qt/services/qt_clipboard.h"
#include "platform/qt/services/qt_lifecycle.h"
#include "platform/qt/services/runtime_dir.h"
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

TEST_F(QtServicesTest, ClipboardHoldsTheTextCopiedLast) {
    lumesca::QtClipboard clipboard;
    const std::string address = "http://www.example.com/item.jsp;visit=7?prodNo=1&src=app";
    clipboard.copy("first");
    clipboard.copy(address);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);
}

TEST(RuntimeDir, WithoutOneTheRunGetsAPrivateDirectoryThatGoesWithIt) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    for (const char* unset : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(unset ? "empty" : "unset");
        if (unset) {
            qputenv("XDG_RUNTIME_DIR", unset);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        QString path;
        {
            const lumesca::PrivateRuntimeDir runtime;
            path = qEnvironmentVariable("XDG_RUNTIME_DIR");
            ASSERT_FALSE(path.isEmpty());
            const QFileInfo dir(path);
            EXPECT_TRUE(dir.isDir());
            EXPECT_FALSE(dir.isSymLink());
            EXPECT_EQ(dir.ownerId(), ::getuid());
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            EXPECT_FALSE(dir.permissions() & others) << "others may reach it";
            const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            EXPECT_EQ(dir.permissions() & owner, owner);
        }
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    }
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    {
        const lumesca::PrivateRuntimeDir runtime;
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), "/run/user/4242") << "a session's own is kept";
    }
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), "/run/user/4242");
    qputenv("XDG_RUNTIME_DIR", saved);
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
