// Store faults. A save through the real store, killed or failed (full disk, I/O error)
// at each of its system calls, on a first save and on a replacement: the store then
// holds the old profile or the new one, whole, and a failed save says so. Then the app
// starting over store files that are damaged or in the way: it starts, a first run when
// the file is unusable, and the file is set aside intact.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/services/qt_store.h"
#include "profile/profile_store.h"
#include "tests/support/app_fixture.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

namespace fs = std::filesystem;
using test::AppFixture;
using test::TempDir;

constexpr int kRunTimeoutMs = 30000;
const std::string kStoreFile = std::string(profile::kStoreName) + ".json";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> setAside(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(kStoreFile + ".corrupt-"))
            found.push_back(entry.path().string());
    return found;
}

// ---- saves under strace -----------------------------------------------------------------

struct Profile {
    int type, fid, eid, hid;
    std::string text() const {
        return std::to_string(type) + "/" + std::to_string(fid) + "/" + std::to_string(eid) + "/" + std::to_string(hid);
    }
};

const Profile kOld{12, 1, 3, 4};
const Profile kNew{23, 2, 2, 4};
constexpr const char* kNothing = "nothing";

// What the store holds: "nothing", "TYPE/FID/EID/HID" for exactly the five keys, or
// what else is wrong with it.
std::string storedText(const std::string& dir) {
    const std::string path = dir + "/" + kStoreFile;
    if (!fs::exists(path)) return kNothing;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(readBytes(path)));
    if (!doc.isObject()) return "unreadable: " + readBytes(path);
    if (doc.object().size() != 5) return "not five keys: " + readBytes(path);
    auto store = QtStoreProvider(dir).open(profile::kStoreName);
    if (!setAside(dir).empty()) return "set aside by the store";
    auto code = [&](const char* key) { return store->text(key).value_or("?"); };
    if (store->boolean("profileComplete") != true) return "incomplete: " + readBytes(path);
    return code("profileType") + "/" + code("fid") + "/" + code("eid") + "/" + code("hid");
}

struct Ran {
    bool killed = false;
    int exitCode = -1;
};

// `environment`: NAME=VALUE entries on top of this process's environment.
Ran run(const QString& program, const QStringList& arguments, const QStringList& environment = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    if (!p.waitForFinished(kRunTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return {p.exitStatus() == QProcess::CrashExit, p.exitCode()};
}

QStringList probeArguments(const std::string& dir, const Profile& p) {
    return {LUMESCA_STORE_PROBE,    QString::fromStdString(dir), QString::number(p.type),
            QString::number(p.fid), QString::number(p.eid),      QString::number(p.hid)};
}

// One system call of the save: its name and how many calls of that name the probe has
// made by then, counting from the start of the process (strace's "when").
struct Step {
    std::string syscall;
    int occurrence;
    std::string line;
};

std::string syscallName(const std::string& line) { return line.substr(0, line.find('(')); }

// The calls between the probe's two marks, read from a trace of an undisturbed save.
std::vector<Step> saveSteps(const std::vector<std::string>& trace) {
    std::map<std::string, int> seen;
    std::vector<Step> steps;
    bool inSave = false;
    for (const std::string& line : trace) {
        if (line.find('(') == std::string::npos) continue;  // "+++ exited", "--- SIG..."
        const std::string name = syscallName(line);
        const int occurrence = ++seen[name];
        if (line.find("\"save begins\\n\"") != std::string::npos) {
            inSave = true;
        } else if (line.find("\"save ends\\n\"") != std::string::npos) {
            break;
        } else if (inSave) {
            steps.push_back({name, occurrence, line});
        }
    }
    return steps;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class StoreSaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        strace_ = QStandardPaths::findExecutable("strace");
        if (strace_.isEmpty()) GTEST_SKIP() << "strace is not installed: the save's system calls cannot be interrupted";
        if (run(strace_, {"-o", "/dev/null", "true"}).exitCode != 0)
            GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    }

    // A data directory holding `before` (or nothing).
    std::string prepared(const TempDir& dir, const std::optional<Profile>& before) const {
        if (before) {
            auto store = QtStoreProvider(dir.path()).open(profile::kStoreName);
            profile::StoredProfile p{before->type, before->fid, before->eid, before->hid};
            EXPECT_TRUE(profile::writeProfile(*store, p));
        }
        return dir.path();
    }

    std::vector<Step> tracedSave(const std::optional<Profile>& before) const {
        TempDir dir, logDir;
        const std::string log = logDir.file("trace");
        const Ran ran =
            run(strace_, QStringList{"-o", QString::fromStdString(log)} + probeArguments(prepared(dir, before), kNew));
        EXPECT_EQ(ran.exitCode, 0) << "an undisturbed save fails";
        EXPECT_EQ(storedText(dir.path()), kNew.text());
        return saveSteps(lines(readBytes(log)));
    }

    // The save with `injection` at `step`; what strace reports and the probe's outcome.
    struct Outcome {
        Ran ran;
        bool injected;
        std::string stored;
    };
    Outcome faultySave(const std::optional<Profile>& before, const Step& step, const std::string& injection) const {
        TempDir dir, logDir;
        const std::string log = logDir.file("trace");
        const QString inject = QString::fromStdString("inject=" + step.syscall + ":" + injection +
                                                      ":when=" + std::to_string(step.occurrence));
        const Ran ran = run(strace_, QStringList{"-o", QString::fromStdString(log), "-e", inject} +
                                         probeArguments(prepared(dir, before), kNew));
        const std::string trace = readBytes(log);
        const bool injected =
            trace.find("(INJECTED)") != std::string::npos || trace.find("killed by SIGKILL") != std::string::npos;
        return {ran, injected, storedText(dir.path())};
    }

    QString strace_;
};

struct Scenario {
    const char* name;
    std::optional<Profile> before;
};

const Scenario kScenarios[] = {{"first save", std::nullopt}, {"replacement", kOld}};

std::string oldText(const Scenario& s) { return s.before ? s.before->text() : kNothing; }

bool renames(const Step& step) { return step.syscall.starts_with("rename"); }

// The traces the other tests inject into hold what a durable save needs.
TEST_F(StoreSaveFaults, TheSaveMakesTheSystemCallsThatMatter) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const std::vector<Step> steps = tracedSave(s.before);
        auto count = [&](const char* name) {
            return std::count_if(steps.begin(), steps.end(), [&](const Step& step) { return step.syscall == name; });
        };
        EXPECT_GE(count("openat"), 2) << "the temporary file and the directory";
        EXPECT_GE(count("write"), 1);
        EXPECT_GE(count("fsync"), 2) << "the file and its directory";
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(), renames), 1);
    }
}

TEST_F(StoreSaveFaults, AKillAtAnyCallLeavesTheOldOrTheNewProfileWhole) {
    for (const Scenario& s : kScenarios) {
        bool renamed = false;
        for (const Step& step : tracedSave(s.before)) {
            SCOPED_TRACE(std::string(s.name) + ", killed at: " + step.line);
            const Outcome o = faultySave(s.before, step, "signal=KILL");
            EXPECT_TRUE(o.injected && o.ran.killed) << "the kill did not happen";
            // A call killed on entry never runs: the rename itself still leaves the old file.
            EXPECT_EQ(o.stored, renamed ? kNew.text() : oldText(s));
            renamed = renamed || renames(step);
        }
    }
}

TEST_F(StoreSaveFaults, AFullDiskOrAnIOErrorAtAnyCallFailsTheSaveAndKeepsTheOldProfile) {
    for (const char* error : {"ENOSPC", "EIO"}) {
        for (const Scenario& s : kScenarios) {
            bool renamed = false;
            for (const Step& step : tracedSave(s.before)) {
                SCOPED_TRACE(std::string(s.name) + ", " + error + " at: " + step.line);
                const Outcome o = faultySave(s.before, step, std::string("error=") + error);
                ASSERT_TRUE(o.injected) << "the error was not injected";
                ASSERT_FALSE(o.ran.killed);
                if (o.ran.exitCode == 0) {
                    // Only a call whose failure changes nothing may fail unnoticed: the
                    // removal of a leftover temporary file that is not there.
                    EXPECT_TRUE(step.syscall.starts_with("unlink")) << "a failed call went unnoticed";
                    EXPECT_EQ(o.stored, kNew.text());
                } else if (renamed) {
                    // Only making the replacement durable failed: flush() says so, yet the
                    // new profile is in place and is what the next start reads.
                    EXPECT_EQ(o.ran.exitCode, 1);
                    EXPECT_EQ(o.stored, kNew.text());
                } else {
                    EXPECT_EQ(o.ran.exitCode, 1) << "flush() did not report the failure";
                    EXPECT_EQ(o.stored, oldText(s));
                }
                renamed = renamed || renames(step);
            }
        }
    }
}

// ---- a read-only data directory ---------------------------------------------------------

// A data directory its user cannot write. Root writes whatever the permissions say, so as
// root the programs run as nobody.
class ReadOnlyData : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable("setpriv");
            if (setpriv.isEmpty())
                GTEST_SKIP() << "root without setpriv: a read-only directory would not stop its writes";
            asUser_ = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        ::chmod(parent_.path().c_str(), 0755);
        fs::create_directory(dir_);
        fs::create_directory(work_);
        ::chmod(work_.c_str(), 0777);
    }
    void TearDown() override { ::chmod(dir_.c_str(), 0755); }

    std::string storePath() const { return dir_ + "/" + kStoreFile; }

    // A file where the store goes, readable by the user the programs run as.
    void place(const std::string& bytes) const {
        writeBytes(storePath(), bytes);
        ::chmod(storePath().c_str(), 0644);
    }

    // The command as that user, the data directory read-only meanwhile.
    Ran runLocked(const QStringList& command) const {
        QStringList full = asUser_ + command;
        const QString program = full.takeFirst();
        ::chmod(dir_.c_str(), 0555);
        const Ran ran = run(program, full, {"HOME=" + QString::fromStdString(work_)});
        ::chmod(dir_.c_str(), 0755);
        return ran;
    }

    TempDir parent_;
    const std::string dir_ = parent_.file("data");
    const std::string work_ = parent_.file("work");  // writable: the app's home, script and dump
    QStringList asUser_;
};

TEST_F(ReadOnlyData, ASaveFailsAndKeepsTheOldProfile) {
    place(R"({"eid":3,"fid":1,"hid":4,"profileComplete":true,"profileType":12})");
    ASSERT_EQ(storedText(dir_), kOld.text());
    EXPECT_EQ(runLocked(probeArguments(dir_, kNew)).exitCode, 1) << "flush() did not report the failure";
    EXPECT_EQ(storedText(dir_), kOld.text());
}

// The unusable file cannot be set aside: the app starts a first run and leaves it be.
TEST_F(ReadOnlyData, TheAppStartsOverAnUnusableFileItCannotSetAside) {
    const std::string bytes = R"({"profileType": 3)";
    place(bytes);
    const std::string script = work_ + "/start.txt", dump = work_ + "/dump.json";
    writeBytes(script, "wait 5\ndump " + dump + "\n");
    ::chmod(script.c_str(), 0644);
    const Ran ran = runLocked(
        {LUMESCA_APP_BINARY, "--script", QString::fromStdString(script), "--data-dir", QString::fromStdString(dir_)});
    ASSERT_FALSE(ran.killed);
    EXPECT_EQ(ran.exitCode, 0);
    const QJsonObject fields =
        QJsonDocument::fromJson(QByteArray::fromStdString(readBytes(dump))).object()["fields"].toObject();
    EXPECT_EQ(fields["firstRun"], true);
    EXPECT_EQ(fields["setupStage"], "0") << "the wizard did not open";
    EXPECT_EQ(readBytes(storePath()), bytes) << "the unusable file was changed";
    EXPECT_TRUE(setAside(dir_).empty());
}

// ---- the app over damaged store files ---------------------------------------------------

struct BadFile {
    const char* name;
    std::string bytes;
    bool usable;  // read as a JSON object, so not set aside
    bool firstRun;
};

const std::string kGood = R"({"eid":3,"fid":1,"hid":4,"profileComplete":true,"profileType":12})";

std::vector<BadFile> badFiles() {
    std::vector<BadFile> files{
        {"wrong types", R"({"eid":"3","fid":"1","hid":"4","profileComplete":"true","profileType":"12"})", true, true},
        {"completion as a number", R"({"eid":3,"fid":1,"hid":4,"profileComplete":1,"profileType":12})", true, true},
        {"completion false", R"({"eid":3,"fid":1,"hid":4,"profileComplete":false,"profileType":12})", true, true},
        {"type as text", R"({"eid":3,"fid":1,"hid":4,"profileComplete":true,"profileType":"12"})", true, false},
        {"type out of range", R"({"eid":3,"fid":1,"hid":4,"profileComplete":true,"profileType":99})", true, false},
        {"type with a fraction", R"({"eid":3,"fid":1,"hid":4,"profileComplete":true,"profileType":1.5})", true, false},
        {"a sixth key", R"({"eid":3,"extra":[1],"fid":1,"hid":4,"profileComplete":true,"profileType":12})", true,
         false},
        {"a byte order mark", "\xEF\xBB\xBF" + kGood, true, false},
        {"an array", "[1,2,3]", false, true},
        {"null", "null", false, true},
        {"a number", "12", false, true},
        {"a NUL inside", std::string(R"({"profileComplete":)") + '\0' + "true}", false, true},
        {"bytes that are not UTF-8", "\xFF\xFE{}", false, true},
        {"nesting a hundred thousand deep", std::string(100000, '[') + std::string(100000, ']'), false, true},
        {"two objects", kGood + kGood, false, true},
    };
    // Cut off after every byte, down to an empty file.
    for (std::size_t length = 0; length < kGood.size(); ++length)
        files.push_back({"cut off", kGood.substr(0, length), false, true});
    return files;
}

// The app launched over what `place` puts where the store file goes.
struct DamagedStart {
    explicit DamagedStart(const std::function<void(const std::string& path)>& place) {
        place(f.dataDir() + "/" + kStoreFile);
        f.launch();
    }
    AppFixture f;
};

void expectStarted(AppFixture& f, bool firstRun) {
    makeupApp_proto& app = f.app();
    EXPECT_EQ(app.firstRun, firstRun);
    if (firstRun) {
        EXPECT_TRUE(app.setupMc->shownInScene()) << "the wizard is not shown";
    } else {
        EXPECT_TRUE(app.isMainMenuOn);
        EXPECT_TRUE(app.masterMenu->shownInScene());
    }
}

TEST(StoreFileFaults, TheAppStartsOverEveryDamagedFileAndSetsTheUnusableOnesAside) {
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(std::string(bad.name) + ": " + bad.bytes.substr(0, 80));
        DamagedStart start([&](const std::string& path) { writeBytes(path, bad.bytes); });
        expectStarted(start.f, bad.firstRun);
        const auto aside = setAside(start.f.dataDir());
        if (bad.usable) {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(readBytes(start.f.dataDir() + "/" + kStoreFile), bad.bytes) << "a usable file was changed";
        } else {
            ASSERT_EQ(aside.size(), 1u) << "the unusable file was not set aside";
            EXPECT_EQ(readBytes(aside[0]), bad.bytes) << "the file set aside lost bytes";
            EXPECT_TRUE(start.f.app().profileSettings->flush()) << "the store is not usable again";
        }
    }
}

TEST(StoreFileFaults, TheAppStartsOverThingsThatAreNotFiles) {
    struct Thing {
        const char* name;
        std::function<void(const std::string&)> place;
    };
    const Thing things[] = {
        {"a directory",
         [](const std::string& path) {
             fs::create_directory(path);
             writeBytes(path + "/inside", "kept");
         }},
        {"a link to nowhere", [](const std::string& path) { fs::create_symlink(path + ".gone", path); }},
        // Opening a pipe without a writer would wait for ever.
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Thing& thing : things) {
        SCOPED_TRACE(thing.name);
        DamagedStart start(thing.place);
        expectStarted(start.f, true);
        const auto aside = setAside(start.f.dataDir());
        ASSERT_EQ(aside.size(), 1u) << "it was not set aside";
        if (fs::is_directory(aside[0])) {
            EXPECT_EQ(readBytes(aside[0] + "/inside"), "kept");
        }
        EXPECT_TRUE(start.f.app().profileSettings->flush()) << "the store is not usable again";
    }
}

}  // namespace
}  // namespace lumesca
