// A canary address typed into the share form goes into the share request and nowhere
// else: not into page views (recorded or sent), the app's output, the store or any file
// the app writes, even after a wizard pass saves the profile anew.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/http.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_http_server.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::LoopbackHttpServer;
using test::TempDir;

constexpr int kRunTimeoutMs = 60000;
// The local part alone finds the address in any encoding of the "@".
const QByteArray kCanaryLocalPart = "privacy.canary.7f3a9c";
const QByteArray kCanary = kCanaryLocalPart + "@example.org";

// Returning user: palette, share form, the canary typed and sent by tap and by Enter,
// a product page, then a whole wizard pass that saves the profile again.
std::string script(const std::string& dump) {
    return "wait 5\n"
           "tap app/appMainMenuMC/lookMainMenuButton\nwait 1\n"
           "tap app/lookMenu/lookButton2\nwait 1.5\n"
           "tap app/makeupPalete/shareBttn\nwait 1\n"
           "tap app/shareMC/emailAddress\n"
           "type " +
           kCanary.toStdString() +
           "\n"
           "tap app/shareMC/submitButton\nwait 2.5\n"
           "key enter\nwait 2.5\n"
           "tap app/makeupPalete/lipstick_bttn\nwait 1\n"
           "tap app/makeupDetails/linkButton\nwait 0.5\n"
           "tap app/navBar/setup\nwait 1.5\n"
           "tap app/setupScreens/beginSetupMC/setupStartButton\nwait 1\n"
           "tap app/setupScreens/setupSkin/nextButton\nwait 0.6\n"
           "tap app/setupScreens/setupEyes/nextButton\nwait 0.6\n"
           "tap app/setupScreens/setupHair/nextButton\nwait 4.5\n"
           "dump " +
           dump + "\n";
}

bool holdsCanary(const QByteArray& bytes) {
    if (bytes.contains(kCanaryLocalPart)) return true;
    // Text written as UTF-16.
    const QString local = QString::fromLatin1(kCanaryLocalPart);
    return bytes.contains(QByteArray(reinterpret_cast<const char*>(local.utf16()), local.size() * 2));
}

// Every file below `root` whose bytes hold the canary.
std::vector<std::string> filesWithCanary(const QString& root) {
    std::vector<std::string> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && holdsCanary(file.readAll()))
            found.push_back(file.fileName().toStdString());
    }
    return found;
}

std::string decodedTarget(const LoopbackHttpServer::Request& r) {
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(r.target)).toStdString();
}

std::string variable(const std::string& body, const std::string& name) {
    for (const auto& [key, value] : decodeForm(body))
        if (key == name) return value;
    return {};
}

TEST(Privacy, TheCanaryAddressTravelsOnlyInTheShareRequest) {
    test::ensureQtApp();
    TempDir sandbox, outside;
    const QString root = QString::fromStdString(sandbox.path());
    for (const char* dir : {"home", "config", "cache", "data-home", "state", "runtime", "tmp", "data"})
        QDir(root).mkpath(dir);
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile profile(root + "/data/myMakeupProfile.json");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(R"({"profileComplete": true, "profileType": 12, "fid": 1, "eid": 3, "hid": 4})");
    profile.close();
    const std::string dump = outside.file("dump.json");
    QFile scriptFile(QString::fromStdString(outside.file("privacy.txt")));
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(QByteArray::fromStdString(script(dump)));
    scriptFile.close();

    LoopbackHttpServer share, collector;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, dir] : {std::pair{"HOME", "home"},
                                    {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_DATA_HOME", "data-home"},
                                    {"XDG_STATE_HOME", "state"},
                                    {"XDG_RUNTIME_DIR", "runtime"},
                                    {"TMPDIR", "tmp"}})
        env.insert(name, root + "/" + dir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(env);
    const std::string shareHost = share.url("").substr(std::string("http://").size());
    app.start(LUMESCA_APP_BINARY, {"--script", scriptFile.fileName(), "--data-dir", root + "/data", "--arch", "ARM",
                                   "--share-host", QString::fromStdString(shareHost), "--analytics-url",
                                   QString::fromStdString(collector.url("/collect"))});
    ASSERT_TRUE(app.waitForStarted());
    // The servers answer from this event loop while the app runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, kRunTimeoutMs));
    const QByteArray output = app.readAllStandardOutput() + app.readAllStandardError();
    ASSERT_EQ(app.exitCode(), 0) << output.toStdString();

    // The share request carries it: the check below is not vacuous.
    ASSERT_EQ(share.requests().size(), 2u) << "one send by tap, one by Enter";
    for (const auto& r : share.requests()) EXPECT_EQ(variable(r.body, "emailAddress"), kCanary.toStdString());

    EXPECT_FALSE(holdsCanary(output)) << "the app's output holds the address:\n" << output.toStdString();

    QFile dumped(QString::fromStdString(dump));
    ASSERT_TRUE(dumped.open(QIODevice::ReadOnly));
    const QJsonObject state = QJsonDocument::fromJson(dumped.readAll()).object();
    const QJsonArray pageViews = state["analytics"].toArray();
    EXPECT_GE(pageViews.size(), 4) << "the look, the product page and the wizard are tracked";
    for (const auto& view : pageViews)
        EXPECT_FALSE(holdsCanary(view.toString().toUtf8())) << view.toString().toStdString();
    // Whatever reached the collector before the app ended.
    for (const auto& r : collector.requests())
        EXPECT_FALSE(holdsCanary(QByteArray::fromStdString(decodedTarget(r) + r.body)));

    // The wizard saved again after the address was typed.
    EXPECT_EQ(state["fields"].toObject()["isMainMenuOn"], true) << "the wizard pass did not end";
    QFile stored(root + "/data/myMakeupProfile.json");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(stored.readAll()).object().size(), 5);
    EXPECT_EQ(filesWithCanary(root), std::vector<std::string>{}) << "files the app wrote hold the address";
}

}  // namespace
}  // namespace lumesca
