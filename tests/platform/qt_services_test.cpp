/*
 * Checks the Qt-backed browser, clipboard, runtime directory and lifecycle through their effects
 * on the process. Addresses are routed to a recording object instead of the desktop, the runtime
 * directory is steered through environment variables, and application states are emitted by hand.
 * Those handlers and variables are shared by the whole process, so the fixtures set them before
 * each test and put them back after it. The recorder is a Q_OBJECT class defined in a source file,
 * which is why the generated moc file is included at the very end.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

#include <functional>
#include <vector>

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
    // Found by its name at run time through setUrlHandler, so it has to stay a slot called open
    // that takes a QUrl.
    void open(const QUrl& url) { urls << url.toString(); }
};

class QtServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before the services and the clipboard are used.
        lumesca::test::ensureQtApp();
        for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    void TearDown() override {
        for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    }

    // Includes schemes the browser must refuse: if one slipped through, it would land in the
    // catcher and show up in the list of addresses.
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
    // The return values alone would not show what was passed on; this proves that the two accepted
    // addresses arrived unchanged and in order, and no refused one did.
    EXPECT_EQ(catcher.urls, (QStringList{"http://www.example.com/lipstick?id=3", "https://example.org/"}));
}

TEST_F(QtServicesTest, ClipboardHoldsTheTextCopiedLast) {
    lumesca::QtClipboard clipboard;
    const std::string address = "http://www.example.com/item.jsp;visit=7?prodNo=1&src=app";
    clipboard.copy("first");
    clipboard.copy(address);
    // Read back through Qt's own clipboard, so the separators in the address are checked as
    // another reader would get them.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);
}

// ensureRuntimeDir with TMPDIR in a scratch directory; both variables restored after.
class RuntimeDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedTmp_ = qgetenv("TMPDIR");
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        // Kept apart from the value because an unset and an empty variable both read as empty
        // bytes.
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(scratch_.path()));
    }
    void TearDown() override {
        qputenv("TMPDIR", savedTmp_);
        if (hadRuntime_) {
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    // The user id in the name gives each user a separate directory under a shared temporary one.
    QString expectedPath() const { return scratch_.path() + "/lumesca-runtime-" + QString::number(::getuid()); }
    static QFile::Permissions accessOf(const QString& path) {
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                       QFile::ExeOther;
        // Qt also reports what the current user may do, in flags of their own; without the mask a
        // comparison with kOwnerOnly would fail.
        return QFileInfo(path).permissions() & all;
    }
    static constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

    QTemporaryDir scratch_;
    QByteArray savedTmp_, savedRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(RuntimeDirTest, WithoutOneTheUserGetsAnOwnerOnlyDirectoryKeptForTheNextRun) {
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    lumesca::ensureRuntimeDir();
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), "/run/user/4242") << "a session's own is kept";
    EXPECT_FALSE(QFileInfo::exists(expectedPath()));

    // The first round removes the variable and the second sets it to an empty text; both count as
    // having none. The second also meets the directory made by the first.
    for (const char* unset : {static_cast<const char*>(nullptr), static_cast<const char*>("")}) {
        SCOPED_TRACE(unset ? "empty" : "unset");
        // Tests the pointer, not the text, so the empty string takes this branch.
        if (unset) {
            qputenv("XDG_RUNTIME_DIR", unset);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        lumesca::ensureRuntimeDir();
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), expectedPath());
        const QFileInfo dir(expectedPath());
        EXPECT_TRUE(dir.isDir());
        EXPECT_EQ(dir.ownerId(), ::getuid());
        EXPECT_EQ(accessOf(expectedPath()), kOwnerOnly);
    }
    EXPECT_EQ(QDir(scratch_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(), 1)
        << "a second run makes no second directory";
}

TEST_F(RuntimeDirTest, WhatLiesAtTheNameIsUsedOnlyWhenItIsTheUsersOwnDirectory) {
    QTemporaryDir elsewhere;
    // The symlink's target has acceptable permissions, so that case can fail only for being a
    // symlink.
    QFile::setPermissions(elsewhere.path(), kOwnerOnly);
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        // Whether XDG_RUNTIME_DIR is expected to be set afterwards.
        bool used;
    };
    std::vector<Case> cases = {
        {"its own directory open to others", [](const QString& p) { QDir().mkdir(p, QFile::Permissions(0x7755)); },
         true},
        {"a symlink to an owner-only directory",
         [&](const QString& p) { QFile::link(elsewhere.path(), p); }, false},
        {"a file", [](const QString& p) {
             QFile f(p);
             (void)f.open(QIODevice::WriteOnly);
         }, false},
    };
    // Only root can hand a directory to another user.
    if (::getuid() == 0) {
        cases.push_back({"another user's owner-only directory", [](const QString& p) {
                             QDir().mkdir(p, kOwnerOnly);
                             ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
                         }, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a file or the symlink itself, but not a directory, which the next line handles.
        // The order matters: with the link still in place, the recursive removal could reach the
        // directory it points to.
        QFile::remove(expectedPath());
        QDir(expectedPath()).removeRecursively();
        c.prepare(expectedPath());
        // A case that is used sets the variable, and a value left over would be kept as the
        // session's own in the next case.
        qunsetenv("XDG_RUNTIME_DIR");
        lumesca::ensureRuntimeDir();
        EXPECT_EQ(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"), c.used);
        if (c.used) {
            // The directory started out open to others, so it has to be narrowed and not merely
            // accepted.
            EXPECT_EQ(accessOf(expectedPath()), kOwnerOnly) << "left open to others";
        }
    }
    EXPECT_EQ(accessOf(elsewhere.path()), kOwnerOnly) << "the symlink's target was touched";
}

TEST(Lifecycle, ArchitectureIsArmForEveryArmProcessor) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"", "arm", "ARM"},   {"", "arm64", "ARM"},      {"", "x86_64", "x86_64"},
        {"", "i386", "i386"}, {"ARM", "x86_64", "ARM"},  {"MIPS", "arm64", "MIPS"},
    };
    // An override wins whatever the processor: MIPS with arm64 stays MIPS. Without one, arm64
    // becomes ARM and i386 is passed on as it is.
    for (const auto& [override, cpu, expected] : cases) {
        SCOPED_TRACE(override + "/" + cpu);
        EXPECT_EQ(reportedArchitecture(override, cpu), expected);
    }
}

// The processor the build is for names its own architecture: built for ARM (and run there,
// or under emulation) the app behaves as a phone without being told to.
TEST_F(QtServicesTest, TheProcessorItRunsOnGivesTheArchitecture) {
#if defined(Q_PROCESSOR_ARM)
    EXPECT_EQ(QtLifecycle().architecture(), "ARM");
#else
    EXPECT_NE(QtLifecycle().architecture(), "ARM");
#endif
    EXPECT_EQ(QtLifecycle("MIPS").architecture(), "MIPS");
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
    // Five states give five events: hidden and then suspended each report a deactivation, so
    // handlers must cope with two in a row.
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "activate", "deactivate", "deactivate"}));
}

TEST_F(QtServicesTest, NoHandlersAfterTheLifecycleIsGone) {
    bool called = false;
    {
        QtLifecycle lifecycle;
        lifecycle.onActivate([&] { called = true; });
    }
    // The flag outlives the lifecycle, so a handler still connected would be seen here.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(called);
}

TEST_F(QtServicesTest, QuitEndsTheEventLoop) {
    QtLifecycle lifecycle;
    // Fires only once the event loop runs, since quitting before exec would have no effect on it.
    QTimer::singleShot(0, [&] { lifecycle.quit(); });
    QTimer fallback;
    // If quit does nothing, the loop ends with 1 after five seconds, so the test fails instead of
    // hanging.
    fallback.callOnTimeout([] { QCoreApplication::exit(1); });
    fallback.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace

#include "qt_services_test.moc"
