// A canary address typed into the share form goes into the share request and nowhere
// else: not into page views (recorded or sent), the app's output, the store or any file
// the app writes, even after a wizard pass saves the profile anew. A canary photo goes
// nowhere but into the picture saved on request.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QImage>
#include <QUrl>

#include <functional>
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

bool holdsText(const QByteArray& bytes, const QByteArray& text) {
    if (bytes.contains(text)) return true;
    // Text written as UTF-16.
    const QString wide = QString::fromLatin1(text);
    return bytes.contains(QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2));
}

bool holdsCanary(const QByteArray& bytes) { return holdsText(bytes, kCanaryLocalPart); }

// Every file below `root` whose bytes hold something `holds` looks for.
std::vector<std::string> filesHolding(const QString& root, const std::function<bool(const QByteArray&)>& holds) {
    std::vector<std::string> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && holds(file.readAll())) found.push_back(file.fileName().toStdString());
    }
    return found;
}

std::vector<std::string> filesWithCanary(const QString& root) { return filesHolding(root, holdsCanary); }

std::string decodedTarget(const LoopbackHttpServer::Request& r) {
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(r.target)).toStdString();
}

std::string variable(const std::string& body, const std::string& name) {
    for (const auto& [key, value] : decodeForm(body))
        if (key == name) return value;
    return {};
}

// A returning user's run of a script in a sandbox of its own: every place the app may
// write (home, XDG folders, temporary files, data) lies below root, the script and its
// dump outside it; the share server and the analytics collector are recorders.
class Privacy : public ::testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(sandbox.path());
        for (const char* dir : {"home", "config", "cache", "data-home", "state", "runtime", "tmp", "data"})
            QDir(root).mkpath(dir);
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile profile(root + "/data/myMakeupProfile.json");
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(R"({"profileComplete": true, "profileType": 12, "fid": 1, "eid": 3, "hid": 4})");
    }

    // Runs `script` to its end; output holds what the app printed.
    void run(const std::string& script) {
        QFile scriptFile(QString::fromStdString(outside.file("privacy.txt")));
        ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
        scriptFile.write(QByteArray::fromStdString(script));
        scriptFile.close();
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
        output = app.readAllStandardOutput() + app.readAllStandardError();
        ASSERT_EQ(app.exitCode(), 0) << output.toStdString();
    }

    QJsonObject dumped() const {
        QFile file(QString::fromStdString(dump));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // First: the recorders below need the application.
    struct QtApp {
        QtApp() { test::ensureQtApp(); }
    } qtApp;
    TempDir sandbox, outside;
    QString root;
    const std::string dump = outside.file("dump.json");
    LoopbackHttpServer share, collector;
    QByteArray output;
};

TEST_F(Privacy, TheCanaryAddressTravelsOnlyInTheShareRequest) {
    ASSERT_NO_FATAL_FAILURE(run(script(dump)));

    // The share request carries it: the check below is not vacuous.
    ASSERT_EQ(share.requests().size(), 2u) << "one send by tap, one by Enter";
    for (const auto& r : share.requests()) EXPECT_EQ(variable(r.body, "emailAddress"), kCanary.toStdString());

    EXPECT_FALSE(holdsCanary(output)) << "the app's output holds the address:\n" << output.toStdString();

    const QJsonObject state = dumped();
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

// A photo named and marked with a canary, a few of its pixels' bytes as the app holds them:
// tried on, saved on request outside the sandbox, then a palette shared and the wizard
// passed. Nothing of it shows in what the app sends, prints or writes, and the saved
// picture is the photo made up without its name or texts.
TEST_F(Privacy, TheCanaryPhotoIsWrittenOnlyWhereSaved) {
    const QByteArray canary = "photo.canary.51c2e8";
    QImage photo = QImage(LUMESCA_PORTRAIT).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(photo.isNull());
    photo.setText("Comment", QString::fromLatin1(canary));
    const std::string photoFile = outside.file(canary.toStdString() + ".png");
    ASSERT_TRUE(photo.save(QString::fromStdString(photoFile)));
    // A row of the forehead as the app keeps it in memory (blue, green, red, opaque).
    const QByteArray pixels(reinterpret_cast<const char*>(photo.constScanLine(100)) + 4 * 200, 64);
    const std::string saved = outside.file("saved.png");
    ASSERT_NO_FATAL_FAILURE(run("wait 5\n"
                                "tap app/appMainMenuMC/lookMainMenuButton\nwait 1\n"
                                "tap app/lookMenu/lookButton2\nwait 1.5\n"
                                "tap app/makeupPalete/previewBttn\nwait 1.2\n"
                                "tap app/faceChartMC/tryOnButton\nwait 1\n"
                                "photo " + photoFile + "\n"
                                "tap app/tryOnMC/saveButton\n"
                                "save-photo " + saved + "\n"
                                "dump " + dump + "\n"
                                "tap app/navBar/back\nwait 1\n"
                                "tap app/navBar/back\nwait 1\n"
                                "tap app/makeupPalete/shareBttn\nwait 1\n"
                                "tap app/shareMC/emailAddress\n"
                                "type you@example.org\n"
                                "tap app/shareMC/submitButton\nwait 2.5\n"));
    ASSERT_EQ(dumped()["tryOn"].toObject()["state"], "ready") << "the photo was not read: the checks would be vacuous";
    const auto holdsPhoto = [&](const QByteArray& bytes) { return holdsText(bytes, canary) || bytes.contains(pixels); };

    ASSERT_EQ(share.requests().size(), 1u);
    EXPECT_FALSE(holdsPhoto(QByteArray::fromStdString(share.requests()[0].target + share.requests()[0].body)));
    for (const auto& r : collector.requests()) EXPECT_FALSE(holdsPhoto(QByteArray::fromStdString(decodedTarget(r) + r.body)));
    for (const auto& view : dumped()["analytics"].toArray()) EXPECT_FALSE(holdsPhoto(view.toString().toUtf8()));
    EXPECT_FALSE(holdsPhoto(output)) << output.toStdString();
    // Save in the pictures folder is the one place it went, once, as did save-photo.
    const std::vector<std::string> written = filesHolding(root, [](const QByteArray& bytes) {
        return bytes.startsWith("\x89PNG");
    });
    ASSERT_EQ(written.size(), 1u) << "Save wrote no picture, or more than one";
    EXPECT_NE(written[0].find("/home/"), std::string::npos) << written[0];
    for (const std::string& picture : {written[0], saved}) {
        const QImage madeUp(QString::fromStdString(picture));
        EXPECT_EQ(madeUp.size(), photo.size()) << picture;
        EXPECT_TRUE(madeUp.textKeys().isEmpty()) << picture << " keeps the photo's texts";
    }
    EXPECT_EQ(filesHolding(root, [&](const QByteArray& bytes) { return holdsText(bytes, canary); }), std::vector<std::string>{});
}

}  // namespace
}  // namespace lumesca
